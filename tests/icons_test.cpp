// The desktop icons stay pixel-sharp: every size shows the same picture in
// whole squares of the sprites' pixels, and no size blends a new colour.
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

TEST(Icons, EverySizeIsTheSamePictureInWholeSquares) {
    const Rgba design = ReadIcon(24);
    ASSERT_EQ(design.size, 24);
    std::set<std::uint32_t> colours;
    for (std::uint32_t p : design.pixels) colours.insert(Colour(p));
    ASSERT_GT(colours.size(), 8u);  // the target's rings and the arrow, not a blank square

    for (const int size : {32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const Rgba icon = ReadIcon(size);
        ASSERT_EQ(icon.size, size);
        const int scale = size / 24, margin = (size - 24 * scale) / 2;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int dx = (x - margin) / scale, dy = (y - margin) / scale;
                const bool inside = x >= margin && y >= margin && dx < 24 && dy < 24;
                const std::uint32_t want = inside ? Colour(design.At(dx, dy)) : 0u;
                ASSERT_EQ(Colour(icon.At(x, y)), want) << "at " << x << "," << y;
            }
    }
    // Too small for the design: rows and columns are dropped, never blended.
    for (const int size : {16, 22}) {
        SCOPED_TRACE(size);
        const Rgba icon = ReadIcon(size);
        ASSERT_EQ(icon.size, size);
        int opaque = 0;
        for (std::uint32_t p : icon.pixels) {
            EXPECT_TRUE(colours.count(Colour(p))) << std::hex << p;
            opaque += Colour(p) != 0;
        }
        EXPECT_GT(opaque, size * size / 2);
    }
}
