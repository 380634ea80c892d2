// The real game, headless, with the fixture pictures: what the trace, the
// screen and the exit show of the rules of levels 1 to 5.

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/game_images.h"
#include "tests/support/game_trace.h"
#include "tests/support/png.h"
#include "tests/support/run.h"

using namespace soruk_test;
using soruk_test::RunGame;
using soruk_test::RunOptions;
using soruk_test::RunResult;

namespace {

RunResult RunWithFixture(const std::string& script, const std::map<std::string, Fault>& faults = {}) {
    RunOptions options;
    options.workdir = soruk_test::TempDir();
    WriteImages(options.workdir, faults);
    return RunGame(script, options);
}

// The first line from `from` on where the arrow element is in flight.
std::size_t FirstArrowLine(const std::vector<std::string>& lines, int index, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i)
        if (TraceSprite(lines[i], "Arrow", index).Active != 0) return i;
    return lines.size();
}

// A screenshot read back as RGB.
std::vector<std::uint8_t> ReadPng(const std::string& path) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    if (!soruk_test::ReadPng(path, width, height, rgb) || width != 320 || height != 200) return {};
    return rgb;
}

// The digit shown at (x, y) of a screenshot, or -1: the fixture draws digit
// d in colour kDigit + d, which the DAC shows at 6-bit levels.
int DigitAt(const std::vector<std::uint8_t>& rgb, int x, int y) {
    const auto pal = FixturePalette(Mark::Other);
    const std::uint8_t* px = &rgb[3 * (y * 320 + x)];
    for (int d = 0; d < 10; ++d) {
        bool same = true;
        for (int c = 0; c < 3; ++c) same = same && px[c] == (pal[3 * (kDigit + d) + c] / 4) * 255 / 63;
        if (same) return d;
    }
    return -1;
}

std::string Counter(const std::vector<std::uint8_t>& rgb, int x) {
    std::string s;
    for (int p = 0; p < 5; ++p) {
        const int d = DigitAt(rgb, x + 10 * p, 185);
        s += d < 0 ? '?' : static_cast<char>('0' + d);
    }
    return s;
}

// BIOS ticks at the start of retrace k.
long TicksAtRetrace(long k) {
    const long double seconds = static_cast<long double>(k) * 14368000000.0L / 1007.0L / 1e9L;
    return static_cast<long>(std::floor(seconds * 1193182.0L / 65536.0L));
}

}  // namespace

// Level 1 frame by frame: the first target, an arrow's launch frame, its
// tones, the six frames of the bow, and the sound switched off.
TEST(GamePlay, LevelOneTimeline) {
    const std::string script = std::string(kToLevel1) +
                               "wait 20\n"
                               "down space\n"
                               "wait 10\n"
                               "up space\n"
                               "wait 40\n"
                               "tap s\n"
                               "wait 5\n"
                               "tap space\n"
                               "wait 10\n"
                               "tap esc\n";
    const RunResult r = RunWithFixture(script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto lines = LevelLines(r.trace, 1);
    ASSERT_GT(lines.size(), 80u);

    // The first target comes in the 16th frame, from a lane edge, flying level.
    for (std::size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(Field(lines[i], "frame"), static_cast<long>(i + 1));
        EXPECT_EQ(Field(lines[i], "FrameCount"), 14 - static_cast<long>(i));
        EXPECT_EQ(TraceSprite(lines[i], "NormalTarget", 0).Active, 0) << lines[i];
    }
    const SpriteRow first = TraceSprite(lines[15], "NormalTarget", 0);
    EXPECT_EQ(first.Active, 1);
    EXPECT_EQ(Field(lines[15], "FrameCount"), 15);
    EXPECT_TRUE((first.X == 12 && first.VelocityX == 4) || (first.X == 308 && first.VelocityX == -4)) << lines[15];
    EXPECT_EQ(first.VelocityY, 0);
    EXPECT_GE(first.Y, 10);
    EXPECT_LT(first.Y, 60);

    // Before any shot only the base tone sounds.
    const std::size_t shot = FirstArrowLine(lines, 0);
    ASSERT_LT(shot + 12, lines.size());
    for (std::size_t i = 0; i < shot; ++i) EXPECT_EQ(Field(lines[i], "tone"), 30) << lines[i];

    // The arrow moves 5 rows in its launch frame; its tone is taken before the move.
    const SpriteRow a = TraceSprite(lines[shot], "Arrow", 0);
    EXPECT_EQ(a.X, 160);
    EXPECT_EQ(a.Y, 145);
    EXPECT_EQ(Field(lines[shot], "NumberOfArrows"), 499);
    EXPECT_EQ(Field(lines[shot], "tone"), 15000);
    EXPECT_EQ(TraceSprite(lines[shot + 1], "Arrow", 0).Y, 140);
    EXPECT_EQ(Field(lines[shot + 1], "tone"), 14500);

    // The bow plays six frames; with Space held the next arrow goes in the seventh.
    for (std::size_t i = shot; i < shot + 5; ++i) EXPECT_EQ(Field(lines[i], "IsShot"), 1) << lines[i];
    EXPECT_EQ(Field(lines[shot + 5], "IsShot"), 0);
    EXPECT_EQ(TraceSprite(lines[shot + 5], "Arrow", 1).Active, 0);
    EXPECT_EQ(TraceSprite(lines[shot + 6], "Arrow", 1).Active, 1);
    EXPECT_EQ(TraceSprite(lines[shot + 6], "Arrow", 1).Y, 145);
    EXPECT_EQ(Field(lines[shot + 6], "NumberOfArrows"), 498);

    // The first arrow climbs to its top row (half its 10 rows) and leaves in
    // the frame its move would pass it, with the base tone if it was the last.
    const std::size_t top = shot + 28;
    EXPECT_EQ(TraceSprite(lines[top], "Arrow", 0).Y, 5);
    EXPECT_EQ(TraceSprite(lines[top], "Arrow", 0).Active, 1);
    EXPECT_EQ(TraceSprite(lines[top + 1], "Arrow", 0).Active, 0);

    // With the sound off no tone is set at all, arrows or not.
    std::size_t quiet = 0;
    for (const auto& line : lines) {
        if (Field(line, "IsSound") != 0) continue;
        ++quiet;
        EXPECT_EQ(Field(line, "tone"), 0) << line;
    }
    EXPECT_GT(quiet, 10u);
    const std::size_t late = FirstArrowLine(lines, 0, top + 1);
    ASSERT_LT(late, lines.size());
    EXPECT_EQ(Field(lines[late], "IsSound"), 0);

    // Esc ends the level and the game.
    EXPECT_EQ(Field(lines.back(), "IsGame"), 0);
}

// All five levels passed with the equals key: the arrow speeds, the
// auxiliary target only on levels 3 and 4 and only in element 0, the frogs'
// lives on level 5, and 3500 recorded for every level.
TEST(GamePlay, FiveLevelsWithTheEqualsKey) {
    std::string script = kToLevel1;
    for (int level = 1; level <= 5; ++level) {
        script += "wait 3\ntap space\nwait 500\n";
        if (level < 5)
            script += kPassLevel;
        else
            script += "tap equals\nuntil getch\ntap enter\n";
    }
    const RunResult r = RunWithFixture(script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;

    const long speed[] = {5, 7, 7, 7, 10};
    long lastAux = 15;
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const auto lines = LevelLines(r.trace, level);
        ASSERT_GT(lines.size(), 500u);
        EXPECT_EQ(LevelLines(r.trace, level, 1).size(), 0u) << "played once";

        const std::size_t shot = FirstArrowLine(lines, 0);
        ASSERT_LT(shot, lines.size());
        EXPECT_EQ(TraceSprite(lines[shot], "Arrow", 0).Y, 150 - speed[level - 1]);
        EXPECT_EQ(Field(lines[shot], "NumberOfArrows"), 499);

        // The frame that reads the equals key is finished and shows 3500.
        EXPECT_EQ(Field(lines.back(), "Score"), 3500);
        EXPECT_EQ(Field(lines.back(), "IsPlay"), 0);

        int auxRuns = 0;
        long prevAux = 0;
        for (const auto& line : lines) {
            for (int k = 1; k < 4; ++k) {
                EXPECT_EQ(TraceSprite(line, "AuxillaryTarget", k).Active, 0);
            }
            const long aux = TraceSprite(line, "AuxillaryTarget", 0).Active;
            if (aux != 0 && prevAux == 0) ++auxRuns;
            prevAux = aux;
            if (level != 3 && level != 4) {
                EXPECT_EQ(aux, 0);
                EXPECT_EQ(Field(line, "AuxFrameCount"), lastAux);
            }
        }
        if (level == 3 || level == 4) {
            EXPECT_GT(auxRuns, 3);
        }
        lastAux = Field(lines.back(), "AuxFrameCount");

        if (level == 5) {
            // The set-up restarts the count: the first frog in the 16th frame.
            EXPECT_EQ(TraceSprite(lines[14], "NormalTarget", 0).Active, 0);
            EXPECT_EQ(TraceSprite(lines[15], "NormalTarget", 0).Active, 1);
            EXPECT_EQ(TraceSprite(lines[15], "NormalTarget", 0).SpriteSpec1, 35);
            // No frog is hit here, so every one shows for 36 frames, inside its bounds.
            EXPECT_EQ(Field(lines[lines.size() - 2], "Score"), 0);
            for (int k = 0; k < 3; ++k) {
                int run = 0;
                for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
                    const SpriteRow f = TraceSprite(lines[i], "NormalTarget", k);
                    if (f.Active == 0) {
                        if (run != 0) {
                            EXPECT_EQ(run, 36) << lines[i];
                        }
                        run = 0;
                        continue;
                    }
                    if (run == 0) {
                        EXPECT_GE(f.X, 10);
                        EXPECT_LE(f.X, 310);
                        EXPECT_GE(f.Y, 6);
                        EXPECT_LE(f.Y, 70);
                    }
                    EXPECT_EQ(f.SpriteSpec1, 35 - run);
                    ++run;
                }
            }
        }
    }

    // Each pass went into a table of its own: five records of 242 bytes.
    const std::string scores = soruk_test::ReadFile(r.workdir + "/SORUK.SCR");
    ASSERT_EQ(scores.size(), 5u * 242u);
    for (int level = 0; level < 5; ++level) {
        const auto* rec = reinterpret_cast<const unsigned char*>(scores.data() + 242 * level);
        EXPECT_EQ(rec[0] | rec[1] << 8, level + 1);
        EXPECT_EQ(rec[202] | rec[203] << 8, 3500);
    }
}

// The status bar's counters read back from the screen.
TEST(GamePlay, StatusDigits) {
    const std::string script = std::string(kToLevel1) +
                               "wait 3\n"
                               "shot start.png\n"
                               "tap space\n"
                               "wait 3\n"
                               "shot after.png\n"
                               "tap esc\n";
    const RunResult r = RunWithFixture(script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto start = ReadPng(r.workdir + "/start.png");
    const auto after = ReadPng(r.workdir + "/after.png");
    ASSERT_FALSE(start.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(Counter(start, 90), "00500");
    EXPECT_EQ(Counter(start, 240), "00000");
    EXPECT_EQ(Counter(after, 90), "00499");
}

// A picture that cannot be loaded ends the program with its own message,
// after the levels before it were played.
TEST(GamePlay, MissingOrBrokenPicture) {
    struct Case {
        const char* file;
        Fault fault;
        int level;  // the level whose set-up meets it
        const char* message;
    };
    const Case cases[] = {
        {"BOW_1.PCX", Fault::Missing, 1, "Not enough memory to initialize the sprite : SORUKA"},
        {"BOW_2.PCX", Fault::Broken, 1, "Not enough memory to initialize the sprite : SORUKA"},
        {"TARGET.PCX", Fault::Missing, 1, "Not enough memory to initialize the target."},
        {"ARROW.PCX", Fault::Broken, 1, "Could not load the arrow Image"},
        {"STATUS.PCX", Fault::Missing, 1, "Could not load status display"},
        {"7.PCX", Fault::Missing, 1, "Could not load the number list."},
        {"0.PCX", Fault::Broken, 1, "Could not load the number list."},
        {"EXPLODE.PCX", Fault::Missing, 1, "Could not load the Explosion image."},
        {"POSTARG.PCX", Fault::Missing, 3, "Not enough memory to initialize the target."},
        {"NEGTARG.PCX", Fault::Broken, 3, "Not enough memory to initialize the target."},
        {"FROG.PCX", Fault::Missing, 5, "Not enough memory to initialize the target."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string script = "until getch\ntap enter\nuntil getch\ntap enter\n";
        for (int level = 1; level < c.level; ++level)
            script += "until play\ntap equals\nuntil getch\ntap enter\nuntil getch\ntap enter\n";
        const RunResult r = RunWithFixture(script, {{c.file, c.fault}});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, std::string("Error: ") + c.message + "\n");
        // The levels before were played; the failing one never started.
        long maxLevel = 0;
        for (const auto& line : r.trace) maxLevel = std::max(maxLevel, Field(line, "Level"));
        EXPECT_EQ(maxLevel, c.level - 1);
    }
}

// Level 5 left to its clock: it ends after 16380 ticks, about 63 000 frames,
// with arrows to spare; the unpassed level is then briefed again.
TEST(GamePlay, LevelFiveEndsOnTheClock) {
    std::string script = kToLevel1;
    for (int level = 1; level < 5; ++level) script += kPassLevel;
    script += "wait 64000\nuntil getch\ntap enter\nuntil play\ntap esc\n";
    const RunResult r = RunWithFixture(script);
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    const auto lines = LevelLines(r.trace, 5);
    ASSERT_GT(lines.size(), 63000u);
    ASSERT_LT(lines.size(), 63200u);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (Field(lines[i], "IsPlay") == 0) FAIL() << "ended early: " << lines[i];
    EXPECT_EQ(Field(lines.back(), "IsPlay"), 0);
    EXPECT_EQ(Field(lines.back(), "NumberOfArrows"), 500);
    // The clock is read in each frame after the previous frame's retrace; the
    // level started between the retrace before the first frame and its own.
    const long first = Field(lines.front(), "retrace");
    const long ticks = TicksAtRetrace(Field(lines[lines.size() - 2], "retrace"));
    EXPECT_GE(ticks - TicksAtRetrace(first - 1), 16380);
    EXPECT_LE(ticks - TicksAtRetrace(first), 16380);
    const long before = TicksAtRetrace(Field(lines[lines.size() - 3], "retrace"));
    EXPECT_LT(before - TicksAtRetrace(first), 16380);
    // Played again from its briefing, since 0 points do not pass.
    EXPECT_GT(LevelLines(r.trace, 5, 1).size(), 0u);
}
