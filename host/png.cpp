// Screen pictures as PNG files.
#include "host/png.h"

#include <png.h>

#include <cstdio>

namespace host {

std::vector<std::uint8_t> ScreenRgb(const Screen& screen) {
    std::vector<std::uint8_t> rgb(320 * 200 * 3);
    // Scaling the 256 colours once leaves a plain lookup for each of the 64,000 pixels.
    std::uint8_t lut[256][3];
    // The mask keeps six bits, and the division rounds down: 63 becomes 255, and 32 becomes 8160 /
    // 63 = 129.
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) lut[i][c] = static_cast<std::uint8_t>((screen.dac[i * 3 + c] & 63) * 255 / 63);
    for (int p = 0; p < 320 * 200; ++p)
        for (int c = 0; c < 3; ++c) rgb[static_cast<std::size_t>(p * 3 + c)] = lut[screen.vram[p]][c];
    return rgb;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
    // libpng reads height rows of width * 3 bytes from the bare pointer, so a shorter buffer would
    // be read past its end.
    if (rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) return false;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), width * 3, nullptr);
    png_image_free(&image);
    return ok != 0;
}

}  // namespace host
