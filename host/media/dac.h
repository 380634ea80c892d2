// The DAC's 6-bit levels as the 8-bit colours of pictures and windows.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

// Level v (of which only 6 bits count) as v x 255 / 63.
constexpr std::uint8_t DacTo8(std::uint8_t level) {
    return static_cast<std::uint8_t>((level & 63u) * 255u / 63u);
}

// The 256 colours of the DAC as opaque 0xAARRGGBB.
std::array<std::uint32_t, 256> DacArgb(const std::uint8_t* dac);

// The screen as 8-bit RGB, kScreenBytes x 3 bytes.
std::vector<std::uint8_t> ScreenRgb(const Screen& screen);

}  // namespace host
