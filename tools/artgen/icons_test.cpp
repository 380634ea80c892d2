// The desktop icons stay pixel-sharp: no size blends a new colour, and the
// large sizes show the sprites' pixels as whole blocks.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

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
