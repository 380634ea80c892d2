/*
 * Turns a 320 by 200 picture of palette indices into ARGB pixels of the asked size. Scale is the
 * way in: it has Layout redo the row and column maps when the size differs from the last call, and
 * Colours refill the colour table when the palette does. It then builds one line of table offsets
 * at a time and reuses it for the screen rows that fall in that line.
 */
#include "host/sdl/crt_scale.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace host {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// The same figures as the window's shader (crt_gl.cpp) and the page's.
constexpr float kGain = 1.45f;   // makes up for the gaps and the grille
constexpr float kGlow = 0.12f;   // a bright colour's light in the gaps
constexpr float kOther = 0.70f;  // a stripe passes this much of the other two colours

// A channel's light (0 to 1) at distance d (in lines, 0 to 0.5) from its
// line's centre: the beam is wider where it is brighter.
float Beam(float value, float d) {
    // The fixed 0.16 keeps the division defined for black. At the line's edge (d = 0.5) full light
    // still gives about 0.55, half light only about 0.11, so dark colours show the deeper gaps.
    const float sigma = 0.16f + 0.16f * value;
    const float w = std::exp(-0.5f * (d / sigma) * (d / sigma));
    return std::clamp(value * w * kGain + kGlow * value * value, 0.0f, 1.0f);
}

}  // namespace

void CrtScaler::Layout(int width, int height) {
    rowLine_.resize(static_cast<std::size_t>(height));
    rowLevel_.resize(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const double p = (y + 0.5) * kHeight / height;
        const int line = std::min(static_cast<int>(p), kHeight - 1);
        const double d = std::abs(p - line - 0.5);  // 0 to 0.5
        rowLine_[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(line);
        // A distance of exactly 0.5 would give level 16, one past the table, hence the limit.
        rowLevel_[static_cast<std::size_t>(y)] =
            static_cast<std::uint8_t>(std::min(kLevels - 1, static_cast<int>(d * 2 * kLevels)));
    }
    column_.resize(static_cast<std::size_t>(width));
    stripe_.resize(static_cast<std::size_t>(width));
    for (int x = 0; x < width; ++x) {
        column_[static_cast<std::size_t>(x)] =
            static_cast<std::uint16_t>(std::min(kWidth - 1, static_cast<int>((x + 0.5) * kWidth / width)));
        // The offset is 0, 256 or 512, so adding a palette index gives at most 767, an entry
        // within one level's part of the table.
        stripe_[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(x % kStripes * 256);
    }
    codes_.resize(static_cast<std::size_t>(width));
    width_ = width, height_ = height;
}

void CrtScaler::Colours(const std::uint32_t* colour) {
    for (int level = 0; level < kLevels; ++level) {
        // The middle of the distances Layout sends to this level: level 10 covers 10/32 to 11/32
        // and is worked out at 10.5/32.
        const float d = (static_cast<float>(level) + 0.5f) / (2.0f * kLevels);
        for (int stripe = 0; stripe < kStripes; ++stripe) {
            std::uint32_t* to = table_.data() + (static_cast<std::size_t>(level) * kStripes + stripe) * 256;
            for (int i = 0; i < 256; ++i) {
                std::uint32_t argb = 0xFF000000u;
                for (int channel = 0; channel < 3; ++channel) {  // red, green, blue
                    const int shift = 16 - 8 * channel;
                    const float value = static_cast<float>(colour[i] >> shift & 0xFF) / 255.0f;
                    const float light = Beam(value, d) * (channel == stripe ? 1.0f : kOther);
                    argb |= static_cast<std::uint32_t>(std::lround(light * 255.0f)) << shift;
                }
                to[i] = argb;
            }
        }
    }
    // A copy of the colours, not the pointer, so Scale notices a palette changed in place.
    std::memcpy(palette_.data(), colour, sizeof palette_);
    made_ = true;
}

void CrtScaler::Scale(const std::uint8_t* vram, const std::uint32_t* colour, int width, int height, std::uint32_t* out,
                      int pitch) {
    if (width != width_ || height != height_) Layout(width, height);
    if (!made_ || std::memcmp(palette_.data(), colour, sizeof palette_) != 0) Colours(colour);
    // Starts at no line on each call, since the picture may have changed while the size and
    // palette stayed the same.
    int coded = -1;  // the line codes_ holds
    for (int y = 0; y < height; ++y) {
        const int line = rowLine_[static_cast<std::size_t>(y)];
        if (line != coded) {
            const std::uint8_t* src = vram + line * kWidth;
            for (int x = 0; x < width; ++x)
                codes_[static_cast<std::size_t>(x)] = static_cast<std::uint16_t>(
                    stripe_[static_cast<std::size_t>(x)] + src[column_[static_cast<std::size_t>(x)]]);
            coded = line;
        }
        const std::uint32_t* level =
            table_.data() + static_cast<std::size_t>(rowLevel_[static_cast<std::size_t>(y)]) * kStripes * 256;
        // pitch counts pixels, not bytes, as out is a pointer to whole pixels.
        std::uint32_t* dst = out + static_cast<std::size_t>(y) * pitch;
        const std::uint16_t* code = codes_.data();
        for (int x = 0; x < width; ++x) dst[x] = level[code[x]];
    }
}

}  // namespace host
