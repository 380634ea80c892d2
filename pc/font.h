// The 8 x 8 character font of the video BIOS, drawn for this machine.
#pragma once

#include <cstdint>

namespace pc {

// Glyph rows top to bottom; bit 7 is the leftmost pixel. Codes without a
// glyph are blank.
extern const std::uint8_t Font8x8[256][8];

}  // namespace pc
