// PNG pictures of the screen, through the DAC (level v becomes v x 255 / 63).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dac.h"
#include "host/host.h"

namespace host {

// Writes an RGB picture as PNG; false if the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

// Writes the screen as it shows now, through the DAC.
bool WriteScreenPng(const std::string& path, const Screen& screen);

}  // namespace host
