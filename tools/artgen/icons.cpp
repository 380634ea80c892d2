// soruk_icons DIR [SIZE...]: the desktop icon in the hicolor sizes (or in
// the sizes named, such as the web app's 192 and 512), painted from the
// game's own target and arrow and written as DIR/NxN/apps/soruk.png.
// soruk_icons --header FILE SIZE: the same picture as a C++ header of ARGB
// pixels, built into the window module for the window's own icon.
// soruk_icons --ico FILE: the Windows icon of soruk.exe, the sizes Explorer
// asks for in one .ico.
// soruk_icons --font FILE: the video BIOS's font as a C++ header, for the
// window's menu to write in the game's own letters.
//
// Every size shows the sprites' pixels by nearest neighbour, so the icon stays
// as sharp as the game's screen.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "pc/font.h"
#include "tools/artgen/art.h"

namespace {

// An arrow that has just struck the target, on a canvas of width x height,
// the arrow's fletching on the bottom row.
art::Canvas Struck(int width, int height) {
    art::Canvas c(width, height);
    const art::Canvas target = art::Target();
    const art::Canvas arrow = art::Arrow();
    const int tx = (width - target.Width()) / 2;
    c.Paste(target, tx, 0);
    c.Paste(arrow, tx + (target.Width() - arrow.Width()) / 2, height - arrow.Height());
    return c;
}

// The picture for an icon of `size` pixels, centred on a transparent square.
// The sprites are drawn for the 4:3 monitor, whose pixels are 6/5 as tall as
// wide, and the icon shows them so: whole columns of the same width, and rows
// that are whole blocks where the size allows (128 and 256 pixels) and
// otherwise differ by one pixel at most. Nothing is blended.
art::Canvas IconPicture(int size) {
    // Too small for the arrow, the target alone.
    const art::Canvas design = size < 22 ? art::Target() : Struck(24, 20);
    const int width = size >= design.Width() ? design.Width() * (size / design.Width()) : size;
    const int height = std::min(size, (width * design.Height() * 6 + design.Width() * 5 / 2) / (design.Width() * 5));
    // The source pixel under the middle of output pixel i of `part`.
    const auto from = [](int i, int whole, int part) { return (2 * i + 1) * whole / (2 * part); };
    art::Canvas icon(size, size);
    const int x0 = (size - width) / 2, y0 = (size - height) / 2;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            icon.Set(x0 + x, y0 + y, design.Get(from(x, design.Width(), width), from(y, design.Height(), height)));
    return icon;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// A palette PNG whose colour 0 is transparent, as the game treats it.
bool EncodePng(const art::Canvas& c, const std::vector<std::uint8_t>& levels, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(c.Width()), static_cast<png_uint_32>(c.Height()), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {levels[3 * i], levels[3 * i + 1], levels[3 * i + 2]};
    png_set_PLTE(png, info, colours, 256);
    png_byte alpha[1] = {0};
    png_set_tRNS(png, info, alpha, 1, nullptr);
    png_write_info(png, info);
    for (int y = 0; y < c.Height(); ++y)
        png_write_row(png, c.Pixels().data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(c.Width()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

bool WritePng(const std::string& path, const art::Canvas& c, const std::vector<std::uint8_t>& levels) {
    std::vector<std::uint8_t> bytes;
    return EncodePng(c, levels, bytes) && WriteFile(path, bytes);
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::size_t v) {
    Put16(out, static_cast<unsigned>(v & 0xFFFF));
    Put16(out, static_cast<unsigned>(v >> 16));
}

// An icon's image as a 32-bit bitmap, as every Windows reads: BGRA rows from
// the bottom up, then the mask of transparent pixels (ignored beside alpha,
// but older readers want it).
std::vector<std::uint8_t> IconBitmap(const art::Canvas& c, const std::vector<std::uint8_t>& levels) {
    const int w = c.Width(), h = c.Height();
    std::vector<std::uint8_t> out;
    Put32(out, 40);  // BITMAPINFOHEADER
    Put32(out, static_cast<std::size_t>(w));
    Put32(out, static_cast<std::size_t>(2 * h));  // the colours and the mask
    Put16(out, 1);
    Put16(out, 32);
    for (int i = 0; i < 6; ++i) Put32(out, 0);
    for (int y = h - 1; y >= 0; --y)
        for (int x = 0; x < w; ++x) {
            const int index = c.Get(x, y);
            out.insert(out.end(), {levels[3 * index + 2], levels[3 * index + 1], levels[3 * index],
                                   static_cast<std::uint8_t>(index == 0 ? 0 : 255)});
        }
    const int maskRow = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(maskRow), 0);
        for (int x = 0; x < w; ++x)
            if (c.Get(x, y) == 0) row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// The .ico: bitmaps for the small sizes, PNG for 256 pixels (as Windows
// itself stores its large icons).
bool WriteIco(const std::string& path, const std::vector<std::uint8_t>& levels) {
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    const std::size_t count = std::size(sizes);
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : sizes) {
        std::vector<std::uint8_t> image;
        if (size < 256)
            image = IconBitmap(IconPicture(size), levels);
        else if (!EncodePng(IconPicture(size), levels, image))
            return false;
        images.push_back(std::move(image));
    }
    std::vector<std::uint8_t> out;
    Put16(out, 0);
    Put16(out, 1);  // an icon
    Put16(out, static_cast<unsigned>(count));
    std::size_t offset = 6 + 16 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const auto side = static_cast<std::uint8_t>(sizes[i] % 256);  // 0 is 256
        out.insert(out.end(), {side, side, 0, 0});
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, images[i].size());
        Put32(out, offset);
        offset += images[i].size();
    }
    for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
    return WriteFile(path, out);
}

// kIconSize and kIconPixels (ARGB, colour 0 transparent), written whole.
bool WriteHeader(const std::string& path, const art::Canvas& c, const std::vector<std::uint8_t>& levels) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return false;
    std::fprintf(file,
                 "// Painted by tools/artgen/icons.cpp at build time: the window's icon.\n"
                 "#pragma once\n#include <cstdint>\n"
                 "inline constexpr int kIconSize = %d;\n"
                 "inline constexpr std::uint32_t kIconPixels[] = {",
                 c.Width());
    for (int i = 0; i < c.Width() * c.Height(); ++i) {
        const int index = c.Pixels()[static_cast<std::size_t>(i)];
        const unsigned argb = index == 0 ? 0u
                                         : 0xFF000000u | unsigned(levels[3 * index]) << 16 |
                                               unsigned(levels[3 * index + 1]) << 8 | unsigned(levels[3 * index + 2]);
        std::fprintf(file, "%s0x%08X,", i % 8 == 0 ? "\n    " : " ", argb);
    }
    std::fprintf(file, "\n};\n");
    if (std::fclose(file) != 0) return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

// kPcFont: 256 glyphs of eight rows, bit 7 the leftmost dot, written whole.
bool WriteFont(const std::string& path) {
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "w");
    if (file == nullptr) return false;
    std::fprintf(file,
                 "// Written by tools/artgen/icons.cpp at build time from pc/font.cpp: the PC's own font.\n"
                 "#pragma once\n#include <cstdint>\n"
                 "inline constexpr std::uint8_t kPcFont[256][8] = {");
    for (int c = 0; c < 256; ++c) {
        std::fprintf(file, "\n    {");
        for (int row = 0; row < 8; ++row) std::fprintf(file, "%s0x%02X", row ? ", " : "", pc::Font8x8[c][row]);
        std::fprintf(file, "},");
    }
    std::fprintf(file, "\n};\n");
    if (std::fclose(file) != 0) return false;
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--font") {
        if (!WriteFont(argv[2])) {
            std::fprintf(stderr, "soruk_icons: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--ico") {
        if (!WriteIco(argv[2], art::ToFileLevels(art::GamePalette()))) {
            std::fprintf(stderr, "soruk_icons: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--header") {
        const int size = std::atoi(argv[3]);
        if (size < 16 || size > 256 ||
            !WriteHeader(argv[2], IconPicture(size), art::ToFileLevels(art::GamePalette()))) {
            std::fprintf(stderr, "soruk_icons: cannot write %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::vector<int> sizes = {16, 22, 24, 32, 48, 64, 128, 256};
    bool usage = argc < 2;
    if (argc > 2) sizes.clear();
    for (int i = 2; i < argc; ++i) {
        char* end = nullptr;
        const long size = std::strtol(argv[i], &end, 10);
        usage = usage || *end != 0 || size < 16 || size > 1024;
        sizes.push_back(static_cast<int>(size));
    }
    if (usage) {
        std::fprintf(stderr, "usage: soruk_icons DIR [SIZE...]  (sizes 16 to 1024)\n");
        return 2;
    }
    const std::vector<std::uint8_t> levels = art::ToFileLevels(art::GamePalette());
    for (const int size : sizes) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::filesystem::path dir = std::filesystem::path(argv[1]) / name / "apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::string path = (dir / "soruk.png").string();
        if (ec || !WritePng(path, IconPicture(size), levels)) {
            std::fprintf(stderr, "soruk_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
