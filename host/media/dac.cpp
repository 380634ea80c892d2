/*
 * Widens the DAC's 6-bit levels to 8-bit colour in two forms: a packed table with one entry per
 * palette index, and the whole screen with each pixel already looked up.
 */
#include "host/media/dac.h"

namespace host {

std::array<std::uint32_t, 256> DacArgb(const std::uint8_t* dac) {
    std::array<std::uint32_t, 256> colour{};
    for (std::size_t i = 0; i < colour.size(); ++i) {
        const std::uint32_t r = DacTo8(dac[i * 3]);
        const std::uint32_t g = DacTo8(dac[i * 3 + 1]);
        const std::uint32_t b = DacTo8(dac[i * 3 + 2]);
        // Levels 42, 21, 0 become AA, 55, 00 and pack to 0xFFAA5500.
        colour[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    return colour;
}

std::vector<std::uint8_t> ScreenRgb(const Screen& screen) {
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(kScreenBytes) * 3);
    std::uint8_t level[kDacBytes];
    for (int i = 0; i < kDacBytes; ++i) level[i] = DacTo8(screen.dac[i]);
    for (std::size_t p = 0; p < static_cast<std::size_t>(kScreenBytes); ++p) {
        // Pixel value 9 selects level[27] to level[29].
        const std::uint8_t* c = level + screen.vram[p] * 3;
        rgb[p * 3 + 0] = c[0];
        rgb[p * 3 + 1] = c[1];
        rgb[p * 3 + 2] = c[2];
    }
    return rgb;
}

}  // namespace host
