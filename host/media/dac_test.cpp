// The DAC's levels as 8-bit colours.
#include "host/media/dac.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Picture {
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);
    host::Screen Screen() const { return {vram.data(), dac.data(), 0x13}; }
};

TEST(ScreenRgb, LevelsGoThroughTheDac) {
    Picture p;
    // Entry i: red i & 63, green 63 - (i & 63), blue with bits above the six set.
    for (int i = 0; i < 256; ++i) {
        p.dac[i * 3] = static_cast<std::uint8_t>(i & 63);
        p.dac[i * 3 + 1] = static_cast<std::uint8_t>(63 - (i & 63));
        p.dac[i * 3 + 2] = static_cast<std::uint8_t>(0xC0 | (i & 63));
    }
    for (int i = 0; i < 64000; ++i) p.vram[i] = static_cast<std::uint8_t>(i * 7);
    const auto rgb = host::ScreenRgb(p.Screen());
    ASSERT_EQ(rgb.size(), 64000u * 3);
    for (int i = 0; i < 64000; i += 13) {
        const int v = (i * 7) & 63;
        ASSERT_EQ(rgb[i * 3], v * 255 / 63) << i;
        ASSERT_EQ(rgb[i * 3 + 1], (63 - v) * 255 / 63) << i;
        ASSERT_EQ(rgb[i * 3 + 2], v * 255 / 63) << i;  // only six bits are a level
    }
    EXPECT_EQ(rgb[0], 0);
    p.dac[0] = 63;
    EXPECT_EQ(host::ScreenRgb(p.Screen())[0], 255);
}

}  // namespace
