// The VGA: video mode, 64000 bytes of video memory, the DAC and the retrace.
#pragma once

#include <cstdint>

#include "host/host.h"

namespace pc {

using host::kScreenHeight;
using host::kScreenWidth;
inline constexpr int kVideoBytes = host::kScreenBytes;

// Video memory at A000:0000.
std::uint8_t* VideoMemory();

// The DAC's 256 entries as (red, green, blue) triples of 6-bit levels.
const std::uint8_t* Dac();

// The mode set last (03h at power-on).
int VideoMode();

// The standard VGA palette that mode 13h loads, as triples of 6-bit levels.
const std::uint8_t* DefaultPalette();

// Text cursor of the BIOS (row, column) on the 40 x 25 grid of mode 13h.
int CursorRow();
int CursorColumn();

}  // namespace pc
