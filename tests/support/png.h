// Pictures the game wrote (shots, screenshots, captures' frames) read back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soruk_test {

// Reads a PNG as 8-bit RGB with libpng's simplified API; false if it cannot.
bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb);

// The RGB pixels of a PNG, or none if it cannot be read.
std::vector<std::uint8_t> PngPixels(const std::string& path);

}  // namespace soruk_test
