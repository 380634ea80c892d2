// The generated pictures: each loads with the game's own loader, fits every
// place the rules may draw it, and keeps to the palettes the game expects.
// The PCX writer behind them is checked against the loader too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/palette.h"
#include "engine/pcximage.h"
#include "tests/support/run.h"
#include "tools/pcxwrite.h"

namespace fs = std::filesystem;

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> pal;  // 768 six-bit levels, r g b per entry
    int At(int x, int y) const { return pixels[static_cast<std::size_t>(y * w + x)]; }
};

const std::vector<std::string> kNames = {"BOW_1",   "BOW_2",  "TARGET", "POSTARG", "NEGTARG", "FROG",
                                         "ARROW",   "STATUS", "0",      "1",       "2",       "3",
                                         "4",       "5",      "6",      "7",       "8",       "9",
                                         "EXPLODE", "INTRO",  "BRIEF1", "BRIEF2",  "BRIEF3",  "BRIEF4"};

// Loads through the engine, with the current directory where DOS names land.
bool Load(const std::string& dosName, Picture& out) {
    PCXImage img;
    Palette pal;
    if (!img.LoadPCX(dosName.c_str(), &pal)) return false;
    out.w = img.Width;
    out.h = img.Height;
    out.pixels.assign(img.Image, img.Image + static_cast<std::size_t>(img.Width) * img.Height);
    out.pal.clear();
    for (int i = 0; i < 256; ++i) {
        out.pal.push_back(pal.Red[i]);
        out.pal.push_back(pal.Green[i]);
        out.pal.push_back(pal.Blue[i]);
    }
    return true;
}

class ArtFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path old = fs::current_path();
        fs::current_path(SORUK_BUILD_DIR);
        for (const std::string& n : kNames) {
            Picture p;
            if (Load("IMAGES\\" + n + ".PCX", p)) pictures_[n] = p;
        }
        fs::current_path(old);
    }
    static const Picture& Get(const std::string& name) {
        static const Picture kEmpty;
        const auto it = pictures_.find(name);
        return it == pictures_.end() ? kEmpty : it->second;
    }
    static std::map<std::string, Picture> pictures_;
};
std::map<std::string, Picture> ArtFiles::pictures_;

TEST_F(ArtFiles, EveryPictureLoadsWithTheGamesLoader) {
    for (const std::string& n : kNames) {
        EXPECT_EQ(pictures_.count(n), 1u) << n;
        EXPECT_GT(Get(n).w, 0) << n;
    }
}

// Drawn centred (origin minus half the size, rounded down) at every corner of
// the rectangle its centre may take, the picture stays within the rows given.
void ExpectFits(const std::string& name, const Picture& p, int x0, int x1, int y0, int y1, int lastRow) {
    for (int x : {x0, x1})
        for (int y : {y0, y1}) {
            const int left = x - p.w / 2, top = y - p.h / 2;
            EXPECT_GE(left, 0) << name << " at " << x << "," << y;
            EXPECT_LE(left + p.w - 1, 319) << name << " at " << x << "," << y;
            EXPECT_GE(top, 0) << name << " at " << x << "," << y;
            EXPECT_LE(top + p.h - 1, lastRow) << name << " at " << x << "," << y;
        }
}

TEST_F(ArtFiles, SizesKeepEveryBlitInsideItsArea) {
    for (const char* n : {"TARGET", "POSTARG", "NEGTARG"}) {
        const Picture& t = Get(n);
        EXPECT_LE(t.h, 21) << n;
        EXPECT_GE(t.w, 16) << n;
        ExpectFits(n, t, t.w / 2, 320 - t.w / 2, 10, 60, 169);
        // The explosion covers any target it replaces and fits wherever one was hit.
        const Picture& e = Get("EXPLODE");
        EXPECT_LE(e.w, t.w) << n;
        EXPECT_LE(e.h, t.h) << n;
        ExpectFits(std::string("EXPLODE over ") + n, e, t.w / 2, 320 - t.w / 2, 10, 60, 169);
    }
    const Picture& frog = Get("FROG");
    EXPECT_LE(frog.h, 21);
    ExpectFits("FROG", frog, frog.w / 2, 320 - frog.w / 2, frog.h / 2, 70, 169);
    // Level 5 blows up frogs with the same explosion.
    EXPECT_LE(Get("EXPLODE").w, frog.w);
    EXPECT_LE(Get("EXPLODE").h, frog.h);
    for (const char* n : {"BOW_1", "BOW_2"}) {
        EXPECT_LE(Get(n).w, 60) << n;
        EXPECT_LE(Get(n).h, 40) << n;
        ExpectFits(n, Get(n), 30, 290, 150, 150, 169);
    }
    const Picture& arrow = Get("ARROW");
    EXPECT_GE(arrow.h, 3 * arrow.w) << "an arrow is long and thin";
    ExpectFits("ARROW", arrow, 30, 290, arrow.h / 2, 150, 169);

    EXPECT_EQ(Get("STATUS").w, 320);
    EXPECT_EQ(Get("STATUS").h, 30);
    for (const char* n : {"INTRO", "BRIEF1", "BRIEF2", "BRIEF3", "BRIEF4"}) {
        EXPECT_EQ(Get(n).w, 320) << n;
        EXPECT_EQ(Get(n).h, 200) << n;
    }
}

// The monitor shows a 320 x 200 picture 4:3, each pixel 1.2 times taller than
// wide: a round picture must be drawn that much wider than tall to look
// round in play, its drawn pixels spanning about 6 columns for every 5 rows.
TEST_F(ArtFiles, RoundPicturesAreDrawnForTheMonitorsShape) {
    for (const char* n : {"TARGET", "POSTARG", "NEGTARG", "EXPLODE"}) {
        const Picture& p = Get(n);
        int left = p.w, right = -1, top = p.h, bottom = -1;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.At(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, left) << n;
        const double shownWide = right - left + 1, shownTall = 1.2 * (bottom - top + 1);
        EXPECT_NEAR(shownWide / shownTall, 1.0, 0.1) << n << ": " << right - left + 1 << " x " << bottom - top + 1;
    }
}

TEST_F(ArtFiles, DigitsAreOneSizeAndSitOnTheBarsOwnColour) {
    const Picture& zero = Get("0");
    const Picture& bar = Get("STATUS");
    ASSERT_EQ(bar.h, 30);
    for (int d = 0; d <= 9; ++d) {
        const std::string n(1, static_cast<char>('0' + d));
        const Picture& p = Get(n);
        EXPECT_EQ(p.w, zero.w) << n;
        EXPECT_EQ(p.h, zero.h) << n;
    }
    // Five digits ten pixels apart must not overlap, and stay inside the bar.
    EXPECT_LE(zero.w, 10);
    ExpectFits("digit", zero, 90, 280, 185, 185, 199);
    EXPECT_GE(185 - zero.h / 2, 170);
    // Painted opaque over the bar, a digit's background must be the bar there:
    // every bar pixel under any digit box has the digits' background colour.
    const int background = zero.At(0, 0);
    for (int first : {90, 240})
        for (int p = 0; p < 5; ++p)
            for (int y = 0; y < zero.h; ++y)
                for (int x = 0; x < zero.w; ++x) {
                    const int bx = first + 10 * p - zero.w / 2 + x, by = 185 - 170 - zero.h / 2 + y;
                    ASSERT_EQ(bar.At(bx, by), background) << "bar at " << bx << "," << by + 170;
                }
    for (int d = 0; d <= 9; ++d) {
        const Picture& p = Get(std::string(1, static_cast<char>('0' + d)));
        EXPECT_EQ(p.At(0, 0), background) << d;
        EXPECT_EQ(p.At(p.w - 1, p.h - 1), background) << d;
    }
}

TEST_F(ArtFiles, GamePicturesShareOnePaletteAndTheFrogHasItsOwn) {
    const Picture& game = Get("TARGET");
    ASSERT_EQ(game.pal.size(), 768u);
    EXPECT_EQ(game.pal[0] + game.pal[1] + game.pal[2], 0) << "entry 0 is black";
    for (const char* n : {"BOW_1", "BOW_2", "POSTARG", "NEGTARG", "ARROW", "STATUS", "0", "1", "2", "3", "4", "5", "6",
                          "7", "8", "9", "EXPLODE"})
        EXPECT_EQ(Get(n).pal, game.pal) << n;
    EXPECT_NE(Get("FROG").pal, game.pal);
}

// Remapped to the game palette as the game does it, every frog colour lands
// on a close match; shown without the remap its colours would be wrong.
TEST_F(ArtFiles, FrogNeedsItsRemapAndSurvivesIt) {
    const Picture& frog = Get("FROG");
    const Picture& game = Get("TARGET");
    Palette gamePal, frogPal;
    for (int i = 0; i < 256; ++i) {
        gamePal.Red[i] = game.pal[3 * i];
        gamePal.Green[i] = game.pal[3 * i + 1];
        gamePal.Blue[i] = game.pal[3 * i + 2];
        frogPal.Red[i] = frog.pal[3 * i];
        frogPal.Green[i] = frog.pal[3 * i + 1];
        frogPal.Blue[i] = frog.pal[3 * i + 2];
    }
    PCXImage img;
    const fs::path old = fs::current_path();
    fs::current_path(SORUK_BUILD_DIR);
    ASSERT_TRUE(img.LoadPCX("IMAGES\\FROG.PCX", nullptr));
    fs::current_path(old);
    img.Transform(&frogPal, &gamePal);

    auto distance = [](const std::uint8_t* a, const std::uint8_t* b) {
        int d = 0;
        for (int k = 0; k < 3; ++k) d += (a[k] - b[k]) * (a[k] - b[k]);
        return d;
    };
    int wrongUnmapped = 0, drawn = 0;
    for (std::size_t k = 0; k < frog.pixels.size(); ++k) {
        const int before = frog.pixels[k], after = img.Image[k];
        if (before == 0) {
            EXPECT_EQ(after, 0) << "transparent stays transparent";
            continue;
        }
        ++drawn;
        EXPECT_NE(after, 0) << "a frog pixel must not turn transparent";
        EXPECT_LE(distance(&frog.pal[3 * before], &game.pal[3 * after]), 12) << "pixel " << k;
        if (distance(&frog.pal[3 * before], &game.pal[3 * before]) > 100) ++wrongUnmapped;
    }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(wrongUnmapped, drawn) << "without the remap every frog pixel shows a wrong colour";
}

// A strict reading of the writer's bytes: runs never cross a line and a byte
// that looks like a count is never written bare.
std::vector<std::uint8_t> StrictDecode(const std::vector<std::uint8_t>& file, int bytesPerLine, int height) {
    std::vector<std::uint8_t> out;
    std::size_t at = 128;
    for (int y = 0; y < height; ++y) {
        int filled = 0;
        while (filled < bytesPerLine) {
            if (at >= file.size()) return {};
            const std::uint8_t b = file[at++];
            int count = 1;
            std::uint8_t value = b;
            if ((b & 0xC0) == 0xC0) {
                count = b & 0x3F;
                if (count == 0 || at >= file.size()) return {};
                value = file[at++];
            }
            if (filled + count > bytesPerLine) return {};
            out.insert(out.end(), static_cast<std::size_t>(count), value);
            filled += count;
        }
    }
    if (at + 769 != file.size()) return {};
    return out;
}

TEST(PcxWriter, RoundTripsThroughTheGamesLoader) {
    struct Case {
        int w, h;
        const char* what;
    };
    const Case cases[] = {{1, 1, "a single pixel"},
                          {7, 3, "odd width, padded"},
                          {200, 2, "runs longer than 63"},
                          {320, 200, "a full screen"}};
    const std::string dir = soruk_test::TempDir();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(c.w * c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                // Long runs, then values of C0h and above, then noise.
                pixels[static_cast<std::size_t>(y * c.w + x)] =
                    static_cast<std::uint8_t>(x < c.w / 2 ? 0xC7 - (y & 1) * 0x80 : (x * 37 + y * 11) & 0xFF);
        std::vector<std::uint8_t> palette(768);
        for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(255 - i % 256);

        const std::vector<std::uint8_t> bytes = tools::EncodePcx(c.w, c.h, pixels, palette);
        ASSERT_GT(bytes.size(), 128u + 769u) << c.what;
        EXPECT_EQ(bytes[1], 5) << c.what;
        EXPECT_EQ(bytes[3], 8) << c.what;
        EXPECT_EQ(bytes[65], 1) << c.what;
        const int bpl = bytes[66] | bytes[67] << 8;
        EXPECT_EQ(bpl % 2, 0) << c.what;
        EXPECT_GE(bpl, c.w) << c.what;
        EXPECT_EQ(bytes[bytes.size() - 769], 12) << c.what;
        const std::vector<std::uint8_t> decoded = StrictDecode(bytes, bpl, c.h);
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(bpl * c.h)) << c.what;
        for (int y = 0; y < c.h; ++y)
            for (int x = bpl - 1; x >= c.w; --x) EXPECT_EQ(decoded[static_cast<std::size_t>(y * bpl + x)], 0) << c.what;

        ASSERT_TRUE(tools::WritePcx("PIC.PCX", c.w, c.h, pixels, palette)) << c.what;
        PCXImage img;
        Palette pal;
        ASSERT_TRUE(img.LoadPCX("PIC.PCX", &pal)) << c.what;
        ASSERT_EQ(img.Width, c.w) << c.what;
        ASSERT_EQ(img.Height, c.h) << c.what;
        EXPECT_EQ(0, std::memcmp(img.Image, pixels.data(), pixels.size())) << c.what;
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(pal.Red[i], palette[3 * i] / 4) << c.what << " entry " << i;
            EXPECT_EQ(pal.Blue[i], palette[3 * i + 2] / 4) << c.what << " entry " << i;
        }
    }
    EXPECT_TRUE(tools::EncodePcx(0, 5, {}, {}).empty()) << "no picture, no file";
    EXPECT_TRUE(tools::EncodePcx(4, 4, std::vector<std::uint8_t>(3), {}).empty()) << "too few pixels";
    EXPECT_FALSE(tools::WritePcx("NO/SUCH/DIR/PIC.PCX", 2, 2, std::vector<std::uint8_t>(4), {}));
    fs::current_path(old);
    fs::remove_all(dir);
}

}  // namespace
