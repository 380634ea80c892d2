// PNG pictures of the screen, through the DAC (level v becomes v x 255 / 63).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// The 320 x 200 screen as 8-bit RGB.
std::vector<std::uint8_t> ScreenRgb(const Screen& screen);

// Writes an RGB picture as PNG, whole or not at all, and only in place of a
// regular file; false if it cannot be written, with the reason in why.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* why = nullptr);

}  // namespace host
