// The palettes: a set of sixteen-shade ramps, each running from a deep shadow
// through the ramp's own colour up to a highlight.
#include <algorithm>

#include "tools/artgen/art.h"

namespace art {
namespace {

Rgb Mix(Rgb a, Rgb b, double t) {
    auto m = [t](int x, int y) { return static_cast<int>(x + (y - x) * t + 0.5); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// shades entries from dark through mid (at 60%) to light.
void PutRamp(Palette& pal, int first, int shades, Rgb dark, Rgb mid, Rgb light) {
    const int knee = (shades * 6) / 10;
    for (int i = 0; i < shades; ++i) {
        Rgb c = i <= knee ? Mix(dark, mid, static_cast<double>(i) / knee)
                          : Mix(mid, light, static_cast<double>(i - knee) / (shades - 1 - knee));
        pal[static_cast<std::size_t>(first + i)] = c;
    }
}

}  // namespace

Palette GamePalette() {
    Palette pal(256, Rgb{0, 0, 0});
    for (int i = 1; i < 16; ++i) {
        const int v = 3 + (60 * (i - 1)) / 14;
        pal[static_cast<std::size_t>(i)] = {v, v, v};
    }
    // The high-score table is drawn in colours 2, 4 and 6 over this palette: a
    // gold title, pale rows and a green name being typed.
    pal[2] = {63, 50, 12};
    pal[4] = {50, 54, 60};
    pal[6] = {24, 63, 24};
    PutRamp(pal, kRed, 16, {10, 1, 2}, {50, 8, 6}, {63, 46, 38});
    PutRamp(pal, kGold, 16, {14, 6, 1}, {60, 40, 4}, {63, 63, 44});
    PutRamp(pal, kGreen, 16, {2, 9, 3}, {14, 42, 10}, {46, 63, 30});
    PutRamp(pal, kBlue, 16, {2, 3, 13}, {10, 22, 54}, {44, 54, 63});
    PutRamp(pal, kSkin, 16, {17, 8, 5}, {54, 36, 25}, {63, 55, 46});
    PutRamp(pal, kWood, 16, {9, 5, 3}, {36, 21, 9}, {58, 45, 25});
    PutRamp(pal, kPurple, 16, {7, 2, 11}, {34, 12, 44}, {58, 44, 63});
    PutRamp(pal, kTeal, 16, {1, 9, 11}, {8, 38, 42}, {42, 63, 62});
    PutRamp(pal, kSteel, 16, {4, 5, 8}, {22, 26, 34}, {52, 56, 62});
    return pal;
}

Palette ScreenPalette() {
    Palette pal = GamePalette();
    // Sky from the top of the night down to the glow on the horizon.
    PutRamp(pal, kSky, 32, {1, 2, 10}, {24, 10, 34}, {63, 38, 12});
    PutRamp(pal, kHill, 16, {1, 4, 3}, {6, 18, 10}, {20, 36, 18});
    PutRamp(pal, kNight, 16, {1, 1, 6}, {5, 7, 22}, {22, 28, 46});
    for (int i = kNight + 16; i < 256; ++i) pal[static_cast<std::size_t>(i)] = pal[static_cast<std::size_t>(i - 16)];
    return pal;
}

std::vector<std::uint8_t> ToFileLevels(const Palette& pal) {
    std::vector<std::uint8_t> out;
    out.reserve(768);
    for (const Rgb& c : pal) {
        for (int v : {c.r, c.g, c.b}) {
            // v * 255 / 63 comes back as v when the game divides by 4.
            out.push_back(static_cast<std::uint8_t>(std::clamp(v, 0, 63) * 255 / 63));
        }
    }
    return out;
}

int NearestIndex(const Palette& pal, Rgb c) {
    int best = 1;
    long bestDist = -1;
    for (int i = 1; i < static_cast<int>(pal.size()); ++i) {
        const Rgb& p = pal[static_cast<std::size_t>(i)];
        const long d = static_cast<long>(p.r - c.r) * (p.r - c.r) + static_cast<long>(p.g - c.g) * (p.g - c.g) +
                       static_cast<long>(p.b - c.b) * (p.b - c.b);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

}  // namespace art
