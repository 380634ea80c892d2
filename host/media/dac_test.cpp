// The DAC's levels as the 8-bit colours of pictures and windows: known
// colours at known levels, and every pixel in the colour of its entry.
#include "host/media/dac.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

struct Picture {
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);
    host::Screen Screen() const { return {vram.data(), dac.data(), 0x13}; }
    void Entry(int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
        dac[3 * i] = r;
        dac[3 * i + 1] = g;
        dac[3 * i + 2] = b;
    }
};

// The sixteen colours of the VGA's default palette (the text of the game and
// of its messages) as every PC showed them: levels 0, 21, 42 and 63 are the
// familiar 00, 55, AA and FF.
TEST(DacColours, TheDefaultSixteenLookAsOnEveryPc) {
    const struct {
        std::uint8_t r, g, b;
        std::uint32_t argb;
    } colours[] = {
        {0, 0, 0, 0xFF000000},    {0, 0, 42, 0xFF0000AA},   {0, 42, 0, 0xFF00AA00},   {0, 42, 42, 0xFF00AAAA},
        {42, 0, 0, 0xFFAA0000},   {42, 0, 42, 0xFFAA00AA},  {42, 21, 0, 0xFFAA5500},  {42, 42, 42, 0xFFAAAAAA},
        {21, 21, 21, 0xFF555555}, {21, 21, 63, 0xFF5555FF}, {21, 63, 21, 0xFF55FF55}, {21, 63, 63, 0xFF55FFFF},
        {63, 21, 21, 0xFFFF5555}, {63, 21, 63, 0xFFFF55FF}, {63, 63, 21, 0xFFFFFF55}, {63, 63, 63, 0xFFFFFFFF},
    };
    Picture p;
    for (int i = 0; i < 16; ++i) p.Entry(i, colours[i].r, colours[i].g, colours[i].b);
    for (int x = 0; x < 16; ++x) p.vram[x] = static_cast<std::uint8_t>(x);
    const auto argb = host::DacArgb(p.dac.data());
    const auto rgb = host::ScreenRgb(p.Screen());
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(argb[i], colours[i].argb) << std::hex << argb[i];
        EXPECT_EQ(rgb[3 * i], (colours[i].argb >> 16) & 0xFF);
        EXPECT_EQ(rgb[3 * i + 1], (colours[i].argb >> 8) & 0xFF);
        EXPECT_EQ(rgb[3 * i + 2], colours[i].argb & 0xFF);
    }
}

// The ends are black and full white, every level is a brighter colour than
// the one below it, and the steps are even: none more than one apart from
// another, so that a fade looks smooth.
TEST(DacColours, LevelsRunEvenlyFromBlackToFullBrightness) {
    EXPECT_EQ(host::DacTo8(0), 0);
    EXPECT_EQ(host::DacTo8(63), 255);
    int smallest = 255, largest = 0;
    for (int v = 1; v < 64; ++v) {
        SCOPED_TRACE(v);
        const int step = host::DacTo8(static_cast<std::uint8_t>(v)) - host::DacTo8(static_cast<std::uint8_t>(v - 1));
        EXPECT_GT(step, 0);
        smallest = std::min(smallest, step);
        largest = std::max(largest, step);
    }
    EXPECT_LE(largest - smallest, 1);
}

// The DAC holds six bits: what is written above them is no part of the colour.
TEST(DacColours, OnlySixBitsAreALevel) {
    for (int v = 0; v < 64; ++v) {
        SCOPED_TRACE(v);
        const auto level = static_cast<std::uint8_t>(v);
        EXPECT_EQ(host::DacTo8(static_cast<std::uint8_t>(v | 0x40)), host::DacTo8(level));
        EXPECT_EQ(host::DacTo8(static_cast<std::uint8_t>(v | 0xC0)), host::DacTo8(level));
    }
    Picture p;
    p.Entry(9, 0xC0 | 63, 0x40, 0x80 | 42);
    p.vram[0] = 9;
    const auto rgb = host::ScreenRgb(p.Screen());
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[1], 0);
    EXPECT_EQ(rgb[2], 170);
    EXPECT_EQ(host::DacArgb(p.dac.data())[9], 0xFFFF00AAu);
}

// The screen is read row by row, three bytes a pixel, each pixel in the
// colour of its own entry: the corners and a mixed screen all agree with
// the entries' colours, whichever of the 256 they use.
TEST(DacColours, EveryPixelShowsItsEntry) {
    Picture p;
    for (int i = 0; i < 256; ++i)
        p.Entry(i, static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i / 4) % 64),
                static_cast<std::uint8_t>(63 - i % 64));
    p.Entry(1, 63, 0, 0);
    p.Entry(2, 0, 63, 0);
    p.Entry(3, 0, 0, 63);
    for (int i = 0; i < 64000; ++i) p.vram[i] = static_cast<std::uint8_t>((i * 7 + i / 320) % 256);
    p.vram[0] = 1;          // top left: red
    p.vram[319] = 2;        // top right: green
    p.vram[199 * 320] = 3;  // bottom left: blue
    const auto rgb = host::ScreenRgb(p.Screen());
    ASSERT_EQ(rgb.size(), 64000u * 3);
    const struct {
        int pixel;
        std::uint8_t r, g, b;
    } corners[] = {{0, 255, 0, 0}, {319, 0, 255, 0}, {199 * 320, 0, 0, 255}};
    for (const auto& c : corners) {
        SCOPED_TRACE(c.pixel);
        EXPECT_EQ(rgb[3 * c.pixel], c.r);
        EXPECT_EQ(rgb[3 * c.pixel + 1], c.g);
        EXPECT_EQ(rgb[3 * c.pixel + 2], c.b);
    }
    const auto argb = host::DacArgb(p.dac.data());
    for (int i = 0; i < 64000; ++i) {
        const std::uint32_t shown =
            0xFF000000u | std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        ASSERT_EQ(shown, argb[p.vram[i]]) << "pixel " << i;
    }
}

}  // namespace
