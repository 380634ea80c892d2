/*
 * Scales in two passes through an intermediate buffer: source rows are looked up in the palette
 * and stretched across, then output rows are copied or blended from them. Taps works out
 * beforehand which source pixels feed each output column and row. These tables and the buffer stay
 * in the object between calls, so calls on one scaler must not overlap.
 */
#include "host/sdl/sharp_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Blends red and blue in one multiplication: the weights add up to 256, so blue's product stays
// within 16 bits and cannot spill into red. Needs w <= 256; alpha comes out opaque.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = 256 - w;
    const std::uint32_t rb = ((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w) >> 8 & 0xFF00FFu;
    const std::uint32_t g = ((a & 0x00FF00u) * v + (b & 0x00FF00u) * w) >> 8 & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::Taps(int source, int size) {
    // Rounded up: 320 to 1000 gives factor 4 and an inner width of 1280. Output pixel 3 then
    // samples at 3.98, between source pixels 0 and 1 with weight 251.
    const int factor = std::max(1, (size + source - 1) / source);
    const int inner = factor * source;  // the whole-factor picture
    std::vector<Tap> taps(static_cast<std::size_t>(size));
    for (int u = 0; u < size; ++u) {
        // Linear sampling between the centres of the inner picture's pixels.
        const double p = std::clamp((u + 0.5) * inner / size - 0.5, 0.0, double(inner - 1));
        const int i0 = static_cast<int>(std::floor(p));
        const int i1 = std::min(i0 + 1, inner - 1);
        auto w = static_cast<std::uint32_t>(std::lround((p - i0) * 256));
        Tap t{i0 / factor, i1 / factor, w};
        if (t.a == t.b || w == 0) t = {t.a, t.a, 0};
        // Rounding can lift the weight to 256, which is b alone.
        if (w >= 256) t = {t.b, t.b, 0};
        taps[static_cast<std::size_t>(u)] = t;
    }
    return taps;
}

void SharpScaler::Scale(const std::uint8_t* vram, const std::uint32_t* colour, int width, int height,
                        std::uint32_t* out, int pitch) {
    if (width != width_ || height != height_) {
        columns_ = Taps(kWidth, width);
        rows_ = Taps(kHeight, height);
        across_.assign(static_cast<std::size_t>(width) * kHeight, 0);
        width_ = width, height_ = height;
    }
    // Only the source rows some output row uses are scaled across.
    std::vector<bool> used(kHeight, false);
    // When shrinking far, some rows go unused: at height 50, rows 0 and 3 of each four.
    for (const Tap& r : rows_) used[r.a] = used[r.b] = true;
    for (int sy = 0; sy < kHeight; ++sy) {
        if (!used[sy]) continue;
        const std::uint8_t* src = vram + sy * kWidth;
        std::uint32_t* row = across_.data() + static_cast<std::size_t>(sy) * width;
        for (int x = 0; x < width; ++x) {
            const Tap& c = columns_[static_cast<std::size_t>(x)];
            row[x] = c.w ? Mix(colour[src[c.a]], colour[src[c.b]], c.w) : colour[src[c.a]];
        }
    }
    for (int y = 0; y < height; ++y) {
        const Tap& r = rows_[static_cast<std::size_t>(y)];
        std::uint32_t* dst = out + static_cast<std::size_t>(y) * pitch;
        const std::uint32_t* a = across_.data() + static_cast<std::size_t>(r.a) * width;
        if (!r.w) {
            std::memcpy(dst, a, static_cast<std::size_t>(width) * 4);
            continue;
        }
        const std::uint32_t* b = across_.data() + static_cast<std::size_t>(r.b) * width;
        for (int x = 0; x < width; ++x) dst[x] = Mix(a[x], b[x], r.w);
    }
}

}  // namespace host
