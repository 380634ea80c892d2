/*
 * Turns RGB pixels into a PNG with libpng, writing to the stream that WriteAtomically passes to
 * its callback; a screen is converted to RGB first and then takes the same path, size check
 * included.
 */
#include "host/media/png.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

#include "host/atomic_file.h"

namespace host {

namespace {

// libpng reports errors by longjmp, so nothing here may own resources that a
// destructor would have to release.
bool Encode(std::FILE* file, int width, int height, const std::uint8_t* rgb) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in any libpng call below returns here with a nonzero value, so this must be set
    // before the first of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 320, row 2 starts at byte 1920.
    for (int y = 0; y < height; ++y) png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb, std::string* why) {
    // Encode reads rgb without bounds of its own, so the size must match exactly: 320 x 200 needs
    // 192000 bytes.
    if (width <= 0 || height <= 0 || rgb.size() != static_cast<std::size_t>(width) * height * 3) {
        if (why != nullptr) *why = "a picture of the wrong size";
        return false;
    }
    return WriteAtomically(
        path, [&](std::FILE* file) { return Encode(file, width, height, rgb.data()); }, why);
}

bool WriteScreenPng(const std::string& path, const Screen& screen, std::string* why) {
    return WritePng(path, kScreenWidth, kScreenHeight, ScreenRgb(screen), why);
}

}  // namespace host
