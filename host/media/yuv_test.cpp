// The conversion to Y'CbCr against the one every video had before it wrote
// only the changed rows: the same bytes, frame after frame, for every kind of
// palette, every pattern of changed rows and every scale.
#include "host/media/yuv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kW = host::kScreenWidth, kH = host::kScreenHeight;

// The conversion as it was: the whole picture every frame, by the formulas.
void Reference(const host::Screen& screen, int scale, const host::YuvPlanes& out) {
    static const std::uint8_t kBlank[kW * kH] = {};
    std::uint8_t luma[256];
    int cb[256], cr[256];
    const bool graphics = screen.mode == 0x13;
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t* c = screen.dac + i * 3;
        const double r = graphics ? (c[0] & 63) / 63.0 : 0, g = graphics ? (c[1] & 63) / 63.0 : 0,
                     b = graphics ? (c[2] & 63) / 63.0 : 0;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        luma[i] = static_cast<std::uint8_t>(std::lround(16 + 219 * y));
        cb[i] = static_cast<int>(std::lround(128 + 224 * (b - y) / 1.8556));
        cr[i] = static_cast<int>(std::lround(128 + 224 * (r - y) / 1.5748));
    }
    const std::uint8_t* vram = graphics ? screen.vram : kBlank;
    const int width = kW * scale, height = kH * scale;
    for (int row = 0; row < height; ++row) {
        std::uint8_t* o = out.data[0] + row * out.stride[0];
        const std::uint8_t* src = vram + (row / scale) * kW;
        for (int x = 0; x < width; ++x) o[x] = luma[src[x / scale]];
    }
    for (int cy = 0; cy < height / 2; ++cy) {
        const std::uint8_t* top = vram + (2 * cy / scale) * kW;
        const std::uint8_t* bottom = vram + ((2 * cy + 1) / scale) * kW;
        for (int cx = 0; cx < width / 2; ++cx) {
            const int left = 2 * cx / scale, right = (2 * cx + 1) / scale;
            const int a = top[left], b = top[right], c = bottom[left], d = bottom[right];
            out.data[1][cy * out.stride[1] + cx] = static_cast<std::uint8_t>((cb[a] + cb[b] + cb[c] + cb[d] + 2) / 4);
            out.data[2][cy * out.stride[2] + cx] = static_cast<std::uint8_t>((cr[a] + cr[b] + cr[c] + cr[d] + 2) / 4);
        }
    }
}

// Planes of a picture at a scale, with a margin past each row's end (as an
// encoder's frames have) that no conversion may touch.
struct Planes {
    explicit Planes(int scale)
        : stride{kW * scale + 32, kW * scale / 2 + 16, kW * scale / 2 + 16},
          y(static_cast<std::size_t>(stride[0] * kH * scale), 0xEE),
          u(static_cast<std::size_t>(stride[1] * kH * scale / 2), 0xEE),
          v(static_cast<std::size_t>(stride[2] * kH * scale / 2), 0xEE) {}
    host::YuvPlanes View() { return {{y.data(), u.data(), v.data()}, {stride[0], stride[1], stride[2]}}; }
    bool operator==(const Planes& o) const { return y == o.y && u == o.u && v == o.v; }
    int stride[3];
    std::vector<std::uint8_t> y, u, v;
};

struct Picture {
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(kW * kH);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);
    int mode = 0x13;
    host::Screen Screen() const { return {vram.data(), dac.data(), mode}; }
};

// Palettes: black, the VGA's sixteen, one grey ramp, every level of each
// primary, saturated extremes, random levels with the DAC's unused top bits
// set, one entry alone changed.
std::vector<std::uint8_t> MakePalette(int kind) {
    std::vector<std::uint8_t> dac(768, 0);
    std::mt19937 random(static_cast<unsigned>(kind));
    for (int i = 0; i < 256; ++i) {
        std::uint8_t* c = &dac[static_cast<std::size_t>(i) * 3];
        switch (kind) {
            case 0:
                break;
            case 1:  // the default sixteen, repeated
                c[0] = static_cast<std::uint8_t>((i & 4 ? 42 : 0) + (i & 8 ? 21 : 0));
                c[1] = static_cast<std::uint8_t>((i & 2 ? 42 : 0) + (i & 8 ? 21 : 0));
                c[2] = static_cast<std::uint8_t>((i & 1 ? 42 : 0) + (i & 8 ? 21 : 0));
                break;
            case 2:
                c[0] = c[1] = c[2] = static_cast<std::uint8_t>(i / 4);
                break;
            case 3:
                c[i / 64 % 3] = static_cast<std::uint8_t>(i % 64);
                break;
            case 4:  // full and none, in every mix
                c[0] = i & 1 ? 63 : 0, c[1] = i & 2 ? 63 : 0, c[2] = i & 4 ? 63 : 0;
                break;
            default:
                for (int k = 0; k < 3; ++k) c[k] = static_cast<std::uint8_t>(random());
        }
    }
    return dac;
}

std::vector<std::uint8_t> RowMask(const std::vector<int>& rows) {
    std::vector<std::uint8_t> mask(host::kRowMaskBytes, 0);
    for (int y : rows) mask[static_cast<std::size_t>(y / 8)] |= static_cast<std::uint8_t>(1 << (y % 8));
    return mask;
}

// Each VGA row a different run of colours, so that rows and columns differ.
void Paint(Picture& p, int seed, const std::vector<int>& rows) {
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int y : rows)
        for (int x = 0; x < kW; ++x) p.vram[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(random());
}

std::vector<int> AllRows() {
    std::vector<int> rows;
    for (int y = 0; y < kH; ++y) rows.push_back(y);
    return rows;
}

// Frames in order through one converter, each against the reference of the
// same frame; the planes are the converter's own from frame to frame.
TEST(YuvConversion, ChangedRowsOnlyGiveTheWholeConversionsBytes) {
    const struct {
        const char* name;
        std::vector<int> rows;
    } patterns[] = {
        {"none", {}},
        {"the first", {0}},
        {"the last", {kH - 1}},
        {"one in the middle", {101}},
        {"two neighbours", {66, 67}},
        {"every other",
         [] {
             std::vector<int> r;
             for (int y = 1; y < kH; y += 2) r.push_back(y);
             return r;
         }()},
        {"every third",
         [] {
             std::vector<int> r;
             for (int y = 0; y < kH; y += 3) r.push_back(y);
             return r;
         }()},
        {"a block", {120, 121, 122, 123, 124, 125, 126, 127, 128}},
        {"all", AllRows()},
    };
    for (const int scale : {1, 2, 3, 4, 5}) {
        for (int palette = 0; palette < 7; ++palette) {
            SCOPED_TRACE("scale " + std::to_string(scale) + ", palette " + std::to_string(palette));
            Picture p;
            p.dac = MakePalette(palette);
            Paint(p, palette, AllRows());
            host::YuvConverter converter(scale);
            Planes ours(scale), theirs(scale);
            converter.Convert(p.Screen(), nullptr, ours.View());
            Reference(p.Screen(), scale, theirs.View());
            ASSERT_TRUE(ours == theirs) << "the first frame";
            int seed = 100 + palette;
            for (const auto& pattern : patterns) {
                SCOPED_TRACE(pattern.name);
                Paint(p, ++seed, pattern.rows);
                const auto mask = RowMask(pattern.rows);
                converter.Convert(p.Screen(), mask.data(), ours.View());
                Reference(p.Screen(), scale, theirs.View());
                ASSERT_TRUE(ours == theirs);
            }
        }
    }
}

// What changes the whole picture though no row changed: a palette (a fade,
// one entry alone), the mode (text shows black), and back.
TEST(YuvConversion, ANewPaletteOrModeConvertsEveryRow) {
    const struct {
        const char* name;
        void (*change)(Picture&);
    } changes[] = {
        {"a fade",
         [](Picture& p) {
             for (auto& level : p.dac) level = static_cast<std::uint8_t>(level / 2);
         }},
        {"one entry", [](Picture& p) { p.dac[3 * 77 + 1] ^= 9; }},
        {"an unused bit", [](Picture& p) { p.dac[3 * 5] ^= 0x40; }},
        {"to text", [](Picture& p) { p.mode = 0x03; }},
        {"text drawn over",
         [](Picture& p) {
             Paint(p, 7, {3, 4});
         }},
        {"back to graphics", [](Picture& p) { p.mode = 0x13; }},
    };
    for (const int scale : {1, 3}) {
        SCOPED_TRACE(scale);
        Picture p;
        p.dac = MakePalette(5);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                p.vram[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>(x + y);
        host::YuvConverter converter(scale);
        Planes ours(scale), theirs(scale);
        converter.Convert(p.Screen(), nullptr, ours.View());
        const auto none = RowMask({});
        for (const auto& c : changes) {
            SCOPED_TRACE(c.name);
            c.change(p);
            converter.Convert(p.Screen(), none.data(), ours.View());
            Reference(p.Screen(), scale, theirs.View());
            ASSERT_TRUE(ours == theirs);
        }
    }
}

// Every colour the DAC can hold, 256 to a palette, in every pixel of the four
// a chroma sample means: the products round as the quotients did.
TEST(YuvConversion, EveryColourOfTheDacIsConvertedAsBefore) {
    Picture p;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.vram[static_cast<std::size_t>(y * kW + x)] = static_cast<std::uint8_t>((x + 17 * (y % 16)) & 255);
    host::YuvConverter converter(1);
    Planes ours(1), theirs(1);
    for (int block = 0; block < 64 * 64 * 64 / 256; ++block) {
        for (int i = 0; i < 256; ++i) {
            const int colour = block * 256 + i;
            p.dac[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(colour >> 12);
            p.dac[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>(colour >> 6 & 63);
            p.dac[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(colour & 63);
        }
        converter.Convert(p.Screen(), nullptr, ours.View());
        Reference(p.Screen(), 1, theirs.View());
        ASSERT_TRUE(ours == theirs) << "colours " << block * 256 << " on";
    }
}

}  // namespace
