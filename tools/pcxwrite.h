// Writes 256-colour PCX files (version 5, run-length encoded, palette trailer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// pixels: width x height bytes, row-major. palette: 256 x (r, g, b), 8-bit levels.
std::vector<std::uint8_t> EncodePcx(int width, int height, const std::vector<std::uint8_t>& pixels,
                                    const std::vector<std::uint8_t>& palette);

// Writes EncodePcx's bytes to path; false if the file cannot be written.
bool WritePcx(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels,
              const std::vector<std::uint8_t>& palette);

}  // namespace tools
