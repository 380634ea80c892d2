// The desktop icons stay pixel-sharp: no size blends a new colour, and the
// large sizes show the sprites' pixels as whole blocks.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace {

struct Rgba {
    int size = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * size + x)]; }
};

Rgba ReadIcon(int size) {
    const std::string path = std::string(SORUK_BUILD_DIR) + "/icons/" + std::to_string(size) + "x" +
                             std::to_string(size) + "/apps/soruk.png";
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Rgba out;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        ADD_FAILURE() << path << ": " << image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGBA;
    EXPECT_EQ(image.width, static_cast<png_uint_32>(size)) << path;
    EXPECT_EQ(image.height, static_cast<png_uint_32>(size)) << path;
    out.size = static_cast<int>(image.width);
    out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) ADD_FAILURE() << image.message;
    return out;
}

// Transparent pixels all count as one colour, whatever their RGB.
std::uint32_t Colour(std::uint32_t rgba) {
    const bool transparent = (rgba >> 24) == 0;
    return transparent ? 0u : rgba;
}

}  // namespace

TEST(Icons, NoSizeBlendsAColourAndTheLargeOnesAreWholeBlocks) {
    const Rgba design = ReadIcon(24);
    ASSERT_EQ(design.size, 24);
    std::set<std::uint32_t> colours;
    for (std::uint32_t p : design.pixels) colours.insert(Colour(p));
    ASSERT_GT(colours.size(), 8u);  // the target's rings and the arrow, not a blank square

    for (const int size : {16, 22, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const Rgba icon = ReadIcon(size);
        ASSERT_EQ(icon.size, size);
        int opaque = 0;
        for (std::uint32_t p : icon.pixels) {
            ASSERT_TRUE(colours.count(Colour(p))) << std::hex << p;
            opaque += Colour(p) != 0;
        }
        EXPECT_GT(opaque, size * size / 3);
    }
    // 128 pixels hold the picture in blocks of 5 x 6, 256 in blocks of 10 x
    // 12: the large one is the middle one doubled, pixel for pixel.
    const Rgba middle = ReadIcon(128), large = ReadIcon(256);
    ASSERT_EQ(large.size, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool inside = x >= 8 && x < 248 && y >= 8 && y < 248;
            const std::uint32_t want = inside ? Colour(middle.At(4 + (x - 8) / 2, 4 + (y - 8) / 2)) : 0u;
            ASSERT_EQ(Colour(large.At(x, y)), want) << "at " << x << "," << y;
        }
}

namespace {

std::uint32_t Le(const std::string& d, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(d[at + static_cast<std::size_t>(i)]);
    return v;
}

// One image of the .ico as RGBA, whichever way it is stored.
Rgba IcoImage(const std::string& data, int size) {
    Rgba out;
    out.size = size;
    if (data.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) {
            ADD_FAILURE() << image.message;
            return out;
        }
        image.format = PNG_FORMAT_RGBA;
        out.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
        EXPECT_EQ(image.width, static_cast<png_uint_32>(size));
        if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) ADD_FAILURE() << image.message;
        return out;
    }
    // A bitmap: its header, BGRA rows from the bottom up, then the mask.
    EXPECT_EQ(Le(data, 0, 4), 40u);
    EXPECT_EQ(Le(data, 4, 4), static_cast<std::uint32_t>(size));
    EXPECT_EQ(Le(data, 8, 4), static_cast<std::uint32_t>(2 * size));
    EXPECT_EQ(Le(data, 14, 2), 32u);
    const std::size_t maskRow = static_cast<std::size_t>((size + 31) / 32 * 4);
    EXPECT_EQ(data.size(), 40 + static_cast<std::size_t>(size * size * 4) + maskRow * static_cast<std::size_t>(size));
    if (data.size() < 40 + static_cast<std::size_t>(size * size * 4)) return out;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const std::size_t at = 40 + static_cast<std::size_t>(((size - 1 - y) * size + x) * 4);
            const std::uint32_t b = Le(data, at, 1), g = Le(data, at + 1, 1), r = Le(data, at + 2, 1),
                                a = Le(data, at + 3, 1);
            out.pixels.push_back(a << 24 | b << 16 | g << 8 | r);  // as PNG_FORMAT_RGBA reads on little-endian
        }
    return out;
}

}  // namespace

// soruk.exe's icon holds the desktop icon's own pictures, pixel for pixel.
TEST(Icons, TheWindowsIconHoldsTheSamePicturesAtEachSize) {
    const std::string ico = soruk_test::ReadFile(std::string(SORUK_BUILD_DIR) + "/generated/soruk.ico");
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(Le(ico, 0, 2), 0u);
    EXPECT_EQ(Le(ico, 2, 2), 1u);  // an icon, not a cursor
    const std::uint32_t count = Le(ico, 4, 2);
    std::set<int> sizes;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        ASSERT_LE(entry + 16, ico.size());
        const int size = Le(ico, entry, 1) == 0 ? 256 : static_cast<int>(Le(ico, entry, 1));
        SCOPED_TRACE(size);
        EXPECT_EQ(Le(ico, entry + 1, 1), Le(ico, entry, 1));  // square
        EXPECT_EQ(Le(ico, entry + 6, 2), 32u);
        const std::uint32_t bytes = Le(ico, entry + 8, 4), offset = Le(ico, entry + 12, 4);
        ASSERT_LE(std::size_t{offset} + bytes, ico.size());
        sizes.insert(size);
        const Rgba image = IcoImage(ico.substr(offset, bytes), size);
        const Rgba png = ReadIcon(size);
        ASSERT_EQ(image.pixels.size(), png.pixels.size());
        for (std::size_t p = 0; p < png.pixels.size(); ++p)
            ASSERT_EQ(Colour(image.pixels[p]), Colour(png.pixels[p])) << "pixel " << p % size << "," << p / size;
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 256}));
}
