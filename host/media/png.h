// PNG pictures of the screen, through the DAC (level v becomes v x 255 / 63).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/media/dac.h"

namespace host {

// Writes an RGB picture as PNG, whole or not at all, and only in place of a
// regular file; false if it cannot be written, with the reason in why.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* why = nullptr);

// Writes the screen as it shows now, through the DAC.
bool WriteScreenPng(const std::string& path, const Screen& screen, std::string* why = nullptr);

}  // namespace host
