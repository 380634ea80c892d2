// PNG pictures of the screen, through the DAC (level v becomes v x 255 / 63).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// The 320 x 200 screen as 8-bit RGB.
std::vector<std::uint8_t> ScreenRgb(const Screen& screen);

// Writes an RGB picture as PNG; false if the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace host
