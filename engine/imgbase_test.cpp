// Images: the transparent and opaque blits, and remapping to another palette.
#include <climits>
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "engine/imgbase.h"
#include "engine/palette.h"
#include "pc/dos.h"

namespace {

// Written finds a write by its value, so this byte must differ from each pixel the blit tests
// draw; a pixel of 0xEE would land unnoticed.
constexpr std::uint8_t kUntouched = 0xEE;

// Gives an image its own far-heap pixels, as the loader would.
void Fill(ImageBase& img, int width, int height, const std::vector<std::uint8_t>& pixels) {
    img.Width = static_cast<std::uint16_t>(width);
    img.Height = static_cast<std::uint16_t>(height);
    // The pixels must come from farmalloc because ~ImageBase hands Image to farfree. Fill
    // overwrites the pointer without freeing it, so call it once per image, with width * height
    // pixels.
    img.Image = static_cast<std::uint8_t*>(pc::farmalloc(static_cast<std::uint32_t>(pixels.size())));
    // A fatal assertion returns from Fill alone, not from the test that called it, and it compiles
    // here because Fill returns void.
    ASSERT_NE(img.Image, nullptr);
    std::memcpy(img.Image, pixels.data(), pixels.size());
}

Point2D At(long x, long y) {
    Point2D p;
    p.SetPoint(x, y);
    return p;
}

// Indices of the buffer that differ from kUntouched.
std::set<long> Written(const std::vector<std::uint8_t>& buf) {
    std::set<long> out;
    for (std::size_t i = 0; i < buf.size(); ++i) {
        if (buf[i] != kUntouched) out.insert(static_cast<long>(i));
    }
    return out;
}

// Indices are linear and may run over a row's end: Span(5 * 320 + 318, 3) is 1918, 1919 and 1920,
// the last being column 0 of row 6.
std::set<long> Span(long from, long count) {
    std::set<long> out;
    for (long i = 0; i < count; ++i) out.insert(from + i);
    return out;
}

// The left set is taken by value, so the union is built in a copy; indices present in both sets
// count once.
std::set<long> operator+(std::set<long> a, const std::set<long>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct BlitCase {
    const char* name;
    int width, height, originX, originY;
    long x, y;
    std::set<long> expected;
};

// A 3 x 2 picture with no zero pixel: both blits write the same bytes.
const std::vector<std::uint8_t> kSolid = {1, 2, 3, 4, 5, 6};

TEST(ImageBlit, WritesExactlyTheBytesOfItsRectangle) {
    // Two cases cross the buffer's ends. "above the buffer" starts its rows at -321 and -1: the
    // first is dropped whole, the second loses one column and writes 0 and 1. "below the buffer"
    // starts at 199 * 320 + 318 = 63998, where two of three columns fit before 64000, and its
    // second row at 64318 is dropped.
    const BlitCase cases[] = {
        {"origin (0, 0)", 3, 2, 0, 0, 10, 20, Span(20 * 320 + 10, 3) + Span(21 * 320 + 10, 3)},
        {"origin (-1, -1)", 3, 2, -1, -1, 10, 20, Span(19 * 320 + 9, 3) + Span(20 * 320 + 9, 3)},
        // The index is linear: past the right edge is the start of the next row.
        {"over the right edge wraps", 3, 2, 0, 0, 318, 5, Span(5 * 320 + 318, 3) + Span(6 * 320 + 318, 3)},
        {"over the left edge wraps", 3, 2, 0, 0, -1, 5, Span(5 * 320 - 1, 3) + Span(6 * 320 - 1, 3)},
        // Outside the buffer nothing is written, the rest of the picture still is.
        {"above the buffer", 3, 2, -1, -1, 0, 0, Span(0, 2)},
        {"below the buffer", 3, 2, 0, 0, 318, 199, Span(63998, 2)},
        {"wholly outside", 3, 2, 0, 0, 0, 200, {}},
        {"far right", 3, 2, 0, 0, 100000, 0, {}},
        {"far above", 3, 2, 0, 0, 0, -100000, {}},
    };
    for (const BlitCase& c : cases) {
        for (bool opaque : {false, true}) {
            // A new image for each pass lets the destructor release the pixels that Fill
            // allocated.
            ImageBase img;
            Fill(img, c.width, c.height, kSolid);
            img.OriginX = static_cast<std::int16_t>(c.originX);
            img.OriginY = static_cast<std::int16_t>(c.originY);
            std::vector<std::uint8_t> buf(64000, kUntouched);
            if (opaque) {
                img.DisplayOpaque(At(c.x, c.y), buf.data());
            } else {
                img.Display(At(c.x, c.y), buf.data());
            }
            EXPECT_EQ(Written(buf), c.expected) << c.name << (opaque ? " (opaque)" : "");
        }
    }
}

// Positions whose 32-bit index wraps: whatever lands, nothing outside the buffer
// is touched (the sanitizers watch the guard bytes around it).
TEST(ImageBlit, ExtremePositionsStayInsideTheBuffer) {
    // Before the origins are added, row 13421772 times 320 is 4294967040, 256 short of 2^32, so it
    // reads as -256 in signed 32 bits. INT32_MAX / 320 = 6710886 is the last row whose product
    // still fits a positive int32.
    const std::int32_t extremes[] = {INT32_MIN, INT32_MIN / 320, -64000,          -321,
                                     63999,     13421772,        INT32_MAX / 320, INT32_MAX};
    ImageBase img;
    Fill(img, 3, 2, kSolid);
    img.OriginX = INT16_MIN;
    img.OriginY = INT16_MAX;
    for (std::int32_t x : extremes) {
        for (std::int32_t y : extremes) {
            std::vector<std::uint8_t> buf(64000, kUntouched);
            img.Display(At(x, y), buf.data());
            img.DisplayOpaque(At(x, y), buf.data());
            // Both blits aim at the same places, so together they can change no more bytes than
            // the picture's 3 * 2 pixels.
            ASSERT_LE(Written(buf).size(), 6u) << x << ", " << y;
        }
    }
}

TEST(ImageBlit, PixelsLandInStorageOrder) {
    ImageBase img;
    Fill(img, 3, 2, kSolid);
    std::vector<std::uint8_t> buf(64000, kUntouched);
    img.Display(At(10, 20), buf.data());
    // Written compares positions, not values, so the first and last pixel of each row are read
    // here; a wrong source stride would show up as a wrong value in the second row.
    EXPECT_EQ(buf[20 * 320 + 10], 1);
    EXPECT_EQ(buf[20 * 320 + 12], 3);
    EXPECT_EQ(buf[21 * 320 + 10], 4);
    EXPECT_EQ(buf[21 * 320 + 12], 6);
}

TEST(ImageBlit, ColourZeroIsTransparentOnlyInDisplay) {
    ImageBase img;
    Fill(img, 3, 2, {0, 9, 0, 0, 0, 8});
    std::vector<std::uint8_t> buf(64000, kUntouched);
    img.Display(At(0, 0), buf.data());
    // The 9 is column 1 of row 0, and the 8 is column 2 of row 1, at 320 + 2 = 322.
    EXPECT_EQ(Written(buf), (std::set<long>{1, 322}));

    std::vector<std::uint8_t> opaque(64000, kUntouched);
    img.DisplayOpaque(At(0, 0), opaque.data());
    EXPECT_EQ(Written(opaque), Span(0, 3) + Span(320, 3));
    EXPECT_EQ(opaque[0], 0);
    EXPECT_EQ(opaque[320], 0);
}

TEST(ImageBlit, EmptyImageDrawsNothing) {
    ImageBase img;
    std::vector<std::uint8_t> buf(64000, kUntouched);
    img.Display(At(5, 5), buf.data());
    img.DisplayOpaque(At(5, 5), buf.data());
    EXPECT_TRUE(Written(buf).empty());
    // Sizes without pixels (what a failed load may leave) draw nothing either.
    img.Width = 10;
    img.Height = 10;
    img.Display(At(5, 5), buf.data());
    img.DisplayOpaque(At(5, 5), buf.data());
    EXPECT_TRUE(Written(buf).empty());
}

TEST(ImageBlit, FullScreenPicture) {
    std::vector<std::uint8_t> pixels(64000);
    // Stepping by 7 modulo 256 makes neighbours differ, and pixels one row apart differ by 320 * 7
    // % 256 = 192, so a shift by a column or a row breaks the comparison.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    ImageBase img;
    Fill(img, 320, 200, pixels);
    std::vector<std::uint8_t> buf(64000, 0);
    // The largest picture that takes the path without per-row bounds: its last row ends at exactly
    // 199 * 320 + 320 = 64000.
    img.DisplayOpaque(At(0, 0), buf.data());
    EXPECT_EQ(buf, pixels);
}

// A palette of 256 different colours, with entry 9 made a twin of entry 5.
Palette WithTwins() {
    Palette p;
    for (int i = 0; i < 256; ++i) {
        // Red and green together encode the index, which keeps the colours distinct: entry 70 gets
        // red 6 and green 20. Components stay within 0 to 63.
        p.Red[i] = static_cast<std::uint8_t>(i % 64);
        p.Green[i] = static_cast<std::uint8_t>((i / 64) * 20);
        p.Blue[i] = 3;
    }
    p.Red[9] = p.Red[5];
    p.Green[9] = p.Green[5];
    p.Blue[9] = p.Blue[5];
    return p;
}

TEST(ImageTransform, SamePaletteFoldsTwinsOntoTheLowerEntry) {
    std::vector<std::uint8_t> pixels(256);
    for (int i = 0; i < 256; ++i) pixels[i] = static_cast<std::uint8_t>(i);
    ImageBase img;
    // Each value sits at its own index, so after Transform the picture reads as the whole
    // remapping table.
    Fill(img, 16, 16, pixels);
    const Palette pal = WithTwins();
    const Palette before = pal;
    img.Transform(&pal, &pal);
    for (int i = 0; i < 256; ++i) {
        // Entry 9 has the same colour as entry 5, and the match must settle on the lower index.
        ASSERT_EQ(img.Image[i], i == 9 ? 5 : i) << i;
    }
    EXPECT_EQ(std::memcmp(&pal, &before, sizeof pal), 0);
}

TEST(ImageTransform, MapsToTheNearestColourOfTheTargetPalette) {
    Palette from;  // 0 black, 1 bright red, 2 dark green, 3 grey
    from.Red[1] = 60;
    from.Green[2] = 20;
    from.Red[3] = from.Green[3] = from.Blue[3] = 30;
    Palette to;  // 0 white, then grey, red and green further up
    // White fills the entries that are not set below, and the wanted matches sit at 40 and up, so
    // pixels left unchanged at 0 to 3 would fail the test.
    for (int i = 0; i < 256; ++i) to.Red[i] = to.Green[i] = to.Blue[i] = 63;
    to.Red[40] = to.Green[40] = to.Blue[40] = 31;
    to.Red[41] = 63, to.Green[41] = 0, to.Blue[41] = 0;
    to.Red[42] = 0, to.Green[42] = 25, to.Blue[42] = 0;
    to.Red[43] = to.Green[43] = to.Blue[43] = 1;
    ImageBase img;
    Fill(img, 4, 1, {0, 1, 2, 3});
    img.Transform(&from, &to);
    // Value 0 is remapped like any other: black goes to 43, no longer transparent.
    EXPECT_EQ(std::vector<std::uint8_t>(img.Image, img.Image + 4), (std::vector<std::uint8_t>{43, 41, 42, 40}));
}

TEST(ImageTransform, EmptyImageIsLeftAlone) {
    ImageBase img;
    const Palette pal = WithTwins();
    img.Transform(&pal, &pal);
    EXPECT_EQ(img.Image, nullptr);
}

TEST(ImageTransformDeathTest, NullPalettesAreAssertions) {
    // An image without pixels is enough, since Transform checks both palettes before it looks at
    // Image.
    ImageBase img;
    const Palette pal;
    // The statement runs in a child process, which must exit with code 3 and print text matching
    // this pattern. The 75 and 76 are literals passed to PC_ASSERT in Transform, so they don't
    // follow edits to that source.
    EXPECT_EXIT(img.Transform(nullptr, &pal), ::testing::ExitedWithCode(3),
                "Assertion failed: CurPal != NULL, file \\.\\.\\\\ENGINE\\\\IMGBASE, line 75\n"
                "Abnormal program termination");
    EXPECT_EXIT(img.Transform(&pal, nullptr), ::testing::ExitedWithCode(3),
                "Assertion failed: Pal != NULL, file \\.\\.\\\\ENGINE\\\\IMGBASE, line 76");
}

}  // namespace
