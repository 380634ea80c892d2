// The real game, headless, with the fixture pictures: how each level starts
// and how its targets come, as the screen and the trace show them. The exact
// sequence of targets a game draws is pinned by the golden traces.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/game_images.h"
#include "tests/support/game_trace.h"
#include "tests/support/png.h"
#include "tests/support/run.h"
#include "tools/pcxwrite.h"

using namespace soruk_test;

namespace {

using Rgb = std::array<int, 3>;

// The fixture's 8-bit levels 0, 84, 168 and 252 are the DAC's 0, 21, 42
// and 63, which a screen shows as 0, 85, 170 and 255.
Rgb Seen(const std::vector<std::uint8_t>& pal, int entry) {
    return {pal[3 * entry] / 84 * 85, pal[3 * entry + 1] / 84 * 85, pal[3 * entry + 2] / 84 * 85};
}

// The fixture, where each target file gives the status bar's colour a hue
// of its own, so that the screen tells whose palette the level shows.
const std::map<std::string, Rgb> kStatusIn = {
    {"TARGET.PCX", {255, 0, 0}}, {"POSTARG.PCX", {0, 255, 0}}, {"NEGTARG.PCX", {0, 0, 255}}};

RunResult RunWithFixture(const std::string& script) {
    RunOptions options;
    options.workdir = TempDir();
    WriteImages(options.workdir);
    for (const auto& [name, status] : kStatusIn) {
        const Picture& pic = Pictures().at(name);
        auto pal = FixturePalette(Mark::Other);
        for (int c = 0; c < 3; ++c) pal[3 * kStatus + c] = static_cast<std::uint8_t>(status[c] / 85 * 84);
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pic.width * pic.height), pic.colour);
        tools::WritePcx(options.workdir + "/IMAGES/" + name, pic.width, pic.height, pixels, pal);
    }
    return RunGame(script, options);
}

struct Shot {
    std::vector<std::uint8_t> rgb;
    Rgb At(int x, int y) const {
        const std::uint8_t* p = &rgb[static_cast<std::size_t>(3 * (y * 320 + x))];
        return {p[0], p[1], p[2]};
    }
};

Shot ReadShot(const std::string& path) {
    int width = 0, height = 0;
    Shot s;
    if (!ReadPng(path, width, height, s.rgb) || width != 320 || height != 200) s.rgb.clear();
    return s;
}

// The five digits of a status counter whose first cell starts at column x.
std::string Counter(const Shot& s, int x) {
    const auto pal = FixturePalette(Mark::Other);
    std::string out;
    for (int p = 0; p < 5; ++p) {
        char c = '?';
        for (int d = 0; d < 10; ++d)
            if (s.At(x + 10 * p, 185) == Seen(pal, kDigit + d)) c = static_cast<char>('0' + d);
        out += c;
    }
    return out;
}

long SorukaX(const std::string& line) {
    return TraceInts(line, "Soruka").at(0);
}

}  // namespace

// Every level starts with the archer in the middle of row 150, a full
// quiver, no points and the status bar at the bottom; the archer walks at
// the level's pace within columns 30 to 290. The colours are those of the
// target file read last: the penalty target's from level 3 on, kept by
// level 5, whose frog is shown whole in its own colour all the same.
// Levels 2 to 4 let the targets' countdown run on from the level before.
TEST(LevelStart, EachLevelStartsAsThePlayerExpects) {
    std::string script = kToLevel1;
    for (int level = 1; level <= 5; ++level) {
        script += "wait 3\nshot start" + std::to_string(level) + ".png\n";
        if (level == 5) script += "wait 20\nshot frog.png\n";
        script += "down right\nwait 40\nup right\ndown left\nwait 60\nup left\n";
        script += level < 5 ? kPassLevel : "tap equals\nuntil getch\ntap enter\n";
    }
    const RunResult r = RunWithFixture(script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;

    const struct {
        long speed;
        const char* palette;
    } levels[] = {{5, "TARGET.PCX"}, {7, "TARGET.PCX"}, {7, "NEGTARG.PCX"}, {7, "NEGTARG.PCX"}, {10, "NEGTARG.PCX"}};
    const Rgb black = {0, 0, 0};
    long countdown = 0;  // the targets' countdown in the last frame of the level before
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto& want = levels[level - 1];
        const auto lines = LevelLines(r.trace, level);
        ASSERT_GT(lines.size(), 100u);

        EXPECT_EQ(TraceInts(lines[0], "Soruka"), (std::vector<long>{160, 150}));
        EXPECT_EQ(Field(lines[0], "NumberOfArrows"), 500);
        EXPECT_EQ(Field(lines[0], "Score"), 0);
        if (level == 1 || level == 5) {
            EXPECT_EQ(Field(lines[0], "FrameCount"), 14) << "a countdown of its own";
        } else {
            EXPECT_EQ(Field(lines[0], "FrameCount"), countdown == 0 ? 15 : countdown - 1) << "runs on";
        }
        countdown = Field(lines.back(), "FrameCount");

        // Right all the way, then left all the way, at the level's pace.
        std::size_t moved = 0;
        while (moved < lines.size() && SorukaX(lines[moved]) == 160) ++moved;
        ASSERT_LT(moved, lines.size());
        EXPECT_EQ(SorukaX(lines[moved]), 160 + want.speed);
        long lo = 160, hi = 160;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            ASSERT_LE(std::abs(SorukaX(lines[i]) - SorukaX(lines[i - 1])), want.speed) << lines[i];
            lo = std::min(lo, SorukaX(lines[i]));
            hi = std::max(hi, SorukaX(lines[i]));
        }
        EXPECT_EQ(lo, 30);
        EXPECT_EQ(hi, 290);

        const Shot start = ReadShot(r.workdir + "/start" + std::to_string(level) + ".png");
        ASSERT_FALSE(start.rgb.empty());
        // The bar, away from its counters, in the colour of the palette in force.
        const Rgb status = kStatusIn.at(want.palette);
        for (int y = 170; y < 200; y += 3)
            for (const int x : {0, 40, 79, 140, 180, 229, 300, 319}) ASSERT_EQ(start.At(x, y), status) << x << "," << y;
        EXPECT_EQ(Counter(start, 90), "00500");
        EXPECT_EQ(Counter(start, 240), "00000");
        // The bow, 20 x 30, centred on the archer at (160, 150).
        const Rgb bow = Seen(FixturePalette(Mark::Other), kBow1);
        for (const auto& [x, y] : {std::pair{150, 135}, {169, 135}, {150, 164}, {169, 164}, {160, 150}})
            EXPECT_EQ(start.At(x, y), bow) << x << "," << y;
        for (const auto& [x, y] : {std::pair{149, 150}, {170, 150}, {160, 134}, {160, 165}})
            EXPECT_EQ(start.At(x, y), black) << x << "," << y;
    }

    // The frog: every pixel of its 21 x 13 in the colour its own file gives it.
    const Shot frog = ReadShot(r.workdir + "/frog.png");
    ASSERT_FALSE(frog.rgb.empty());
    const Rgb own = Seen(FrogPalette(), kFrog);
    int shown = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 320; ++x) {
            if (frog.At(x, y) == black) continue;
            ASSERT_EQ(frog.At(x, y), own) << x << "," << y;
            ++shown;
        }
    EXPECT_EQ(shown, 21 * 13);
    std::filesystem::remove_all(r.workdir);
}

// What the targets of levels 1 to 4 do, over some hundred launches a level:
// a launch only every sixteenth frame, one at a time; each target enters at
// its side of the lane (columns 12 and 308), flying inward, at a height of 10
// to 59, at the level's speed: level 1 at 4 and level, level 3 at 4 to 7 and
// level, levels 2 and 4 at 7 on slopes of -2 to 2. On levels 3 and 4 the
// bonus and the penalty target come the same way, in the first element only.
// Every one of them flies inside the lane, columns 12 to 308, rows 10 to 60.
TEST(TargetLaunches, EachLevelsTargetsComeAsItsRulesSay) {
    std::string script = kToLevel1;
    for (int level = 1; level <= 4; ++level) script += std::string("wait 1600\n") + kPassLevel;
    script += "tap esc\n";
    const RunResult r = RunWithFixture(script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;

    const struct {
        std::set<long> speeds, slopes;
    } levels[] = {{{4}, {0}}, {{7}, {-2, -1, 0, 1, 2}}, {{4, 5, 6, 7}, {0}}, {{7}, {-2, -1, 0, 1, 2}}};

    // A target in flight keeps its speed and moves by it; anything else in
    // an element is a launch.
    const auto launched = [](const SpriteRow& was, const SpriteRow& now) {
        return now.Active != 0 && (was.Active == 0 || now.VelocityX != was.VelocityX || now.X != was.X + was.VelocityX);
    };
    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto& want = levels[level - 1];
        const bool aux = level >= 3;
        const auto lines = LevelLines(r.trace, level);
        ASSERT_GT(lines.size(), 1500u);
        // By array: the speeds seen from each side, the slopes, the kinds.
        std::map<std::string, std::set<long>> left, right, slopes, kinds;
        long low = 60, high = 0;
        int launches = 0, auxLaunches = 0;
        std::size_t lastTick = 0;
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const bool tick = Field(lines[i], "FrameCount") == 15;
            if (tick && lastTick != 0) {
                EXPECT_EQ(i - lastTick, 16u) << lines[i];
            }
            if (tick) lastTick = i;
            const auto check = [&](const char* array, int count, bool may, int& total) {
                int here = 0;
                for (int k = 0; k < count; ++k) {
                    const SpriteRow was = TraceSprite(lines[i - 1], array, k);
                    const SpriteRow t = TraceSprite(lines[i], array, k);
                    if (t.Active != 0) {
                        ASSERT_TRUE(t.X >= 12 && t.X <= 308 && t.Y >= 10 && t.Y <= 60)
                            << array << " " << k << " out of its lane: " << lines[i];
                    }
                    if (!launched(was, t)) continue;
                    ++here;
                    ASSERT_TRUE(may) << array << " " << k << " launched off its tick: " << lines[i];
                    ASSERT_TRUE((t.X == 12 && t.VelocityX > 0) || (t.X == 308 && t.VelocityX < 0)) << lines[i];
                    EXPECT_GE(t.Y, 10) << lines[i];
                    EXPECT_LE(t.Y, 59) << lines[i];
                    low = std::min(low, t.Y);
                    high = std::max(high, t.Y);
                    (t.X == 12 ? left : right)[array].insert(std::abs(t.VelocityX));
                    slopes[array].insert(t.VelocityY);
                    kinds[array].insert(t.SpriteSpec1);
                    if (std::string(array) == "AuxillaryTarget") {
                        EXPECT_EQ(k, 0) << lines[i];
                    }
                }
                EXPECT_LE(here, 1) << lines[i];
                total += here;
            };
            check("NormalTarget", 3, tick, launches);
            check("AuxillaryTarget", 4, aux && Field(lines[i], "AuxFrameCount") == 15, auxLaunches);
        }
        EXPECT_GT(launches, 40);
        EXPECT_EQ(left["NormalTarget"], want.speeds) << "from the left";
        EXPECT_EQ(right["NormalTarget"], want.speeds) << "from the right";
        EXPECT_EQ(slopes["NormalTarget"], want.slopes);
        EXPECT_LE(low, 12);
        EXPECT_GE(high, 57);
        if (aux) {
            EXPECT_GT(auxLaunches, 20);
            std::set<long> speeds = left["AuxillaryTarget"];
            speeds.insert(right["AuxillaryTarget"].begin(), right["AuxillaryTarget"].end());
            EXPECT_EQ(speeds, want.speeds);
            EXPECT_FALSE(left["AuxillaryTarget"].empty());
            EXPECT_FALSE(right["AuxillaryTarget"].empty());
            EXPECT_EQ(slopes["AuxillaryTarget"], want.slopes);
            EXPECT_EQ(kinds["AuxillaryTarget"], (std::set<long>{0, 1})) << "penalty and bonus";
        } else {
            EXPECT_EQ(auxLaunches, 0);
        }
    }
    std::filesystem::remove_all(r.workdir);
}
