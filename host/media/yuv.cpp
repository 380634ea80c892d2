/*
 * Turns palette-indexed screens into Y'CbCr planes that the caller keeps from one call to the
 * next. Convert compares the mode and DAC with the last ones; if either differs, Palette rebuilds
 * the per-colour tables and every row is redone, otherwise only marked rows are. LumaRow and
 * ChromaRow then only look colours up, using the pixel positions the constructor worked out.
 * Skipped rows are not written, so the planes must still hold the previous result.
 */
#include "host/media/yuv.h"

#include <cmath>
#include <cstring>

namespace host {
namespace {

// The DAC's 6-bit levels as fractions of full brightness.
constexpr std::array<double, 64> kLevel = [] {
    std::array<double, 64> level{};
    for (int i = 0; i < 64; ++i) level[static_cast<std::size_t>(i)] = i / 63.0;
    return level;
}();

// 224 / 1.8556 and 224 / 1.5748: as a product these round every one of the
// DAC's 262 144 colours as the quotient does (the tests try them all).
constexpr double kCbScale = 224 / 1.8556;
constexpr double kCrScale = 224 / 1.5748;

// A null mask marks every row. Row 101, for example, is bit 5 of byte 12.
bool Changed(const std::uint8_t* changed, int row) {
    return changed == nullptr || (changed[row >> 3] >> (row & 7) & 1) != 0;
}

}  // namespace

YuvConverter::YuvConverter(int scale) : scale_(scale < 1 ? 1 : scale) {
    const int width = kScreenWidth * scale_, height = kScreenHeight * scale_;
    // Chroma sample (cx, cy) covers pixels 2cx and 2cx + 1 of rows 2cy and
    // 2cy + 1; a VGA pixel is scale of them each way.
    const auto map = [this](int pixels, std::vector<std::uint16_t>& even, std::vector<std::uint16_t>& odd) {
        // at follows i / scale_ by counting. At scale 3, pixels 0 to 5 lie in VGA pixels 0 0 0 1 1
        // 1, so even gets 0, 0, 1 and odd gets 0, 1, 1: the middle sample straddles two.
        for (int i = 0, at = 0, k = 0; i < pixels; ++i) {
            ((i & 1) ? odd : even).push_back(static_cast<std::uint16_t>(at));
            if (++k == scale_) k = 0, ++at;
        }
    };
    map(width, left_, right_);
    map(height, top_, bottom_);
}

// Reads graphics_, so Convert must set it first. The DAC copy is what the next call compares
// against.
void YuvConverter::Palette(const Screen& screen) {
    std::memcpy(dac_.data(), screen.dac, dac_.size());
    for (std::size_t i = 0; i < 256; ++i) {
        // Text goes to the terminal; the picture is black meanwhile.
        const std::uint8_t* c = screen.dac + i * 3;
        // The mask drops the two unused top bits, which would index past the 64 levels.
        const double r = graphics_ ? kLevel[c[0] & 63] : 0, g = graphics_ ? kLevel[c[1] & 63] : 0,
                     b = graphics_ ? kLevel[c[2] & 63] : 0;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        // Black gives 16 and white 235. Full blue has y = 0.0722, so luma 32 and Cb 128 + 112 =
        // 240.
        luma_[i] = static_cast<std::uint8_t>(std::lround(16 + 219 * y));
        cb_[i] = static_cast<std::uint16_t>(std::lround(128 + (b - y) * kCbScale));
        cr_[i] = static_cast<std::uint16_t>(std::lround(128 + (r - y) * kCrScale));
    }
}

void YuvConverter::LumaRow(const std::uint8_t* src, std::uint8_t* out) const {
    if (scale_ == 3) {  // the default, worth its own loop
        for (int x = 0; x < kScreenWidth; ++x, out += 3) out[0] = out[1] = out[2] = luma_[src[x]];
        return;
    }
    for (int x = 0; x < kScreenWidth; ++x) {
        const std::uint8_t v = luma_[src[x]];
        for (int k = 0; k < scale_; ++k) *out++ = v;
    }
}

// The two source rows may be the same one. Adding 2 before the shift rounds to nearest: 128, 128,
// 128 and 130 give 129.
void YuvConverter::ChromaRow(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* u,
                             std::uint8_t* v) const {
    const std::size_t samples = left_.size();
    for (std::size_t cx = 0; cx < samples; ++cx) {
        const std::size_t a = top[left_[cx]], b = top[right_[cx]], c = bottom[left_[cx]], d = bottom[right_[cx]];
        u[cx] = static_cast<std::uint8_t>((cb_[a] + cb_[b] + cb_[c] + cb_[d] + 2) >> 2);
        v[cx] = static_cast<std::uint8_t>((cr_[a] + cr_[b] + cr_[c] + cr_[d] + 2) >> 2);
    }
}

void YuvConverter::Convert(const Screen& screen, const std::uint8_t* changed, const YuvPlanes& out) {
    static const std::uint8_t kBlank[kScreenBytes] = {};
    const bool graphics = screen.mode == 0x13;
    // The first call converts everything because the planes may hold anything. The comparison
    // covers raw DAC bytes, so even an unused bit forces a whole conversion.
    const bool whole = !primed_ || graphics != graphics_ || std::memcmp(dac_.data(), screen.dac, dac_.size()) != 0;
    if (!whole && !graphics) return;  // still black
    if (whole) {
        graphics_ = graphics;
        Palette(screen);
        // The caller's mask speaks only of pixels; unmarked rows would otherwise keep the old
        // colours.
        changed = nullptr;
        primed_ = true;
    }
    const std::uint8_t* vram = graphics ? screen.vram : kBlank;
    const std::size_t width = static_cast<std::size_t>(kScreenWidth * scale_);
    for (int y = 0; y < kScreenHeight; ++y) {
        if (!Changed(changed, y)) continue;
        std::uint8_t* o = out.data[0] + static_cast<std::ptrdiff_t>(y * scale_) * out.stride[0];
        LumaRow(vram + y * kScreenWidth, o);
        // Only the picture's width is copied, so bytes between it and the stride stay untouched.
        for (int k = 1; k < scale_; ++k) std::memcpy(o + static_cast<std::ptrdiff_t>(k) * out.stride[0], o, width);
    }
    for (std::size_t cy = 0; cy < top_.size(); ++cy) {
        // A chroma row can span two VGA rows, and either one changing alters the mean. At scale 3,
        // chroma row 1 covers picture rows 2 and 3, which are VGA rows 0 and 1.
        if (!Changed(changed, top_[cy]) && !Changed(changed, bottom_[cy])) continue;
        const auto at = static_cast<std::ptrdiff_t>(cy);
        ChromaRow(vram + top_[cy] * kScreenWidth, vram + bottom_[cy] * kScreenWidth, out.data[1] + at * out.stride[1],
                  out.data[2] + at * out.stride[2]);
    }
}

}  // namespace host
