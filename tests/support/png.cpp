/*
 * Decodes PNG files in two steps, header first and pixels second, so that the buffer can be sized
 * in between.
 */
#include "tests/support/png.h"

#include <png.h>

namespace soruk_test {

bool ReadPng(const std::string& path, int& width, int& height, std::vector<std::uint8_t>& rgb) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Set once the header is read, this makes libpng convert to three bytes a pixel: a 2x2 picture
    // takes 12 bytes.
    image.format = PNG_FORMAT_RGB;
    rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return true;
}

std::vector<std::uint8_t> PngPixels(const std::string& path) {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    if (!ReadPng(path, width, height, rgb)) return {};
    return rgb;
}

}  // namespace soruk_test
