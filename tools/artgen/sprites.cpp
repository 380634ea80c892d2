// The game's sprites: archer, targets, frog, arrow, explosion and digits.
#include <algorithm>
#include <cmath>

#include "tools/artgen/art.h"

namespace art {
namespace {

int Shade(int ramp, int s) {
    return ramp + std::clamp(s, ramp == kGrey ? 1 : 0, 15);
}

// A round face of rings, lit from the upper left so it reads as a slightly
// domed disc. rings: outer radius and ramp/shade, from the outside in, in
// columns; rows are aspect times taller, so the disc is drawn that much
// flatter to look round where it is shown.
struct Ring {
    double radius;
    int ramp;
    int shade;
};

Canvas RingedDisc(const std::vector<Ring>& rings, int width, int height, double aspect) {
    Canvas c(width, height);
    const double midX = (width - 1) / 2.0, midY = (height - 1) / 2.0;
    const double outer = rings.front().radius;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double dx = x - midX, dy = (y - midY) * aspect;
            const double d = std::sqrt(dx * dx + dy * dy);
            if (d > outer + 0.5) continue;
            if (d > outer - 0.5) {
                c.Set(x, y, kOutline + 2);
                continue;
            }
            const Ring* ring = &rings.front();
            for (const Ring& r : rings)
                if (d <= r.radius) ring = &r;
            const double light = -(dx + dy) / (outer * 1.414);
            c.Set(x, y, Shade(ring->ramp, ring->shade + static_cast<int>(std::lround(light * 2.5))));
        }
    }
    return c;
}

int Hash(int x, int y, int seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 static_cast<unsigned>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0xFFFFu);
}

// A thick limb from a to b: outline first, then the filled core shaded
// lighter on its upper-left side.
void Limb(Canvas& c, double ax, double ay, double bx, double by, double r, int ramp, int shade) {
    const double lx = bx - ax, ly = by - ay, len2 = lx * lx + ly * ly;
    for (int pass = 0; pass < 2; ++pass) {
        const double reach = pass == 0 ? r + 1.0 : r;
        for (int y = static_cast<int>(std::min(ay, by) - r - 2); y <= static_cast<int>(std::max(ay, by) + r + 2); ++y)
            for (int x = static_cast<int>(std::min(ax, bx) - r - 2); x <= static_cast<int>(std::max(ax, bx) + r + 2);
                 ++x) {
                const double t = std::clamp(((x - ax) * lx + (y - ay) * ly) / len2, 0.0, 1.0);
                const double px = x - (ax + t * lx), py = y - (ay + t * ly);
                const double d = std::sqrt(px * px + py * py);
                if (d > reach) continue;
                if (pass == 0) {
                    c.Set(x, y, kOutline);
                } else {
                    const double side = (px * -ly + py * lx) / std::sqrt(len2);  // which side of the bone
                    c.Set(x, y, Shade(ramp, shade + (side < -0.3 ? 2 : side > 0.5 ? -2 : 0)));
                }
            }
    }
}

// The archer seen from behind, looking up: hair, shoulders, a quiver slung
// across the back, belt, legs apart. The arms and bow are painted over it.
const std::vector<std::string> kArcherBody = {
    // 012345678901234567890123
    "..........KKKK..........",  // 14
    "........KKHHHhKK........",  // 15
    ".......KhHHHhhhhK.......",  // 16
    ".......KhHhhhhhxK.......",  // 17
    "......KshhhhhhhxsK......",  // 18
    "......KzhhhhhhxxzK......",  // 19
    ".......KxhhhhhxxK..fF...",  // 20
    "........KKxxxxKK..fFFK..",  // 21
    ".........KzzzzK..qfFK...",  // 22
    "....KKKKKGzzzzGKKqQqK...",  // 23
    "...KGGLLLGGGGGGGqQqgGK..",  // 24
    "..KGLLLLGGGGGGGqQqggGK..",  // 25
    "..KGLLLGGGGGGGqQqgggGK..",  // 26
    "...KGLGGGGGGGqQqggggK...",  // 27
    "...KGLGGGGGGqQqgggggK...",  // 28
    "...KGGGGGGGqQqggggggK...",  // 29
    "....KbbbbbbQqbbbbbbK....",  // 30
    "....KgGGGGGqGGGGgggK....",  // 31
    "...KgLGGGGGGGGGgggggK...",  // 32
    "...KKtTTTtKKKKttTTtKK...",  // 33
    "....KtTTtK....KtTTtK....",  // 34
    "....KtTTtK....KtTTtK....",  // 35
    "...KtTTttK....KttTTtK...",  // 36
    "...KBoooBK....KBoooBK...",  // 37
    "..KBooooBK....KBooooBK..",  // 38
    "..KKKKKKKK....KKKKKKKK..",  // 39
};

const std::vector<std::pair<char, int>> kArcherLegend = {
    {'K', kOutline},   {'h', kWood + 9},  {'H', kWood + 12},  {'x', kWood + 6}, {'s', kSkin + 9},  {'z', kSkin + 5},
    {'g', kGreen + 5}, {'G', kGreen + 8}, {'L', kGreen + 11}, {'b', kWood + 3}, {'t', kWood + 5},  {'T', kWood + 7},
    {'B', kWood + 2},  {'o', kWood + 4},  {'q', kRed + 4},    {'Q', kRed + 7},  {'f', kGrey + 12}, {'F', kGrey + 15},
};

// The bow seen edge-on from below: its back bends up towards the sky and the
// string runs under it. bend: how far the limbs are pulled back.
void PaintBow(Canvas& c, double halfSpan, double bend, double nockY) {
    const double mid = 29.5, top = 2.0;
    const double k = bend / (halfSpan * halfSpan);
    const double tipL = mid - halfSpan, tipR = mid + halfSpan;
    for (int x = static_cast<int>(tipL); x <= static_cast<int>(tipR + 0.5); ++x) {
        const double u = x - mid;
        const double y = top + k * u * u;
        const double thick = 1.0 + 1.6 * (1.0 - std::fabs(u) / halfSpan);
        const int y0 = static_cast<int>(std::lround(y - thick / 2));
        const int y1 = static_cast<int>(std::lround(y + thick / 2));
        c.Set(x, y0 - 1, kOutline);
        for (int yy = y0; yy <= y1; ++yy) c.Set(x, yy, kWood + (yy == y0 ? 12 : yy == y1 ? 6 : 9));
        c.Set(x, y1 + 1, kOutline);
    }
    // The string runs from horn to horn under the limbs.
    const int tipY = static_cast<int>(top + bend) + 1;
    c.Line(static_cast<int>(tipL), tipY, 29, static_cast<int>(nockY), 12);
    c.Line(static_cast<int>(tipR + 0.5), tipY, 30, static_cast<int>(nockY), 12);
    // Horn nocks at the tips.
    for (double tip : {tipL, tipR}) {
        const int x = static_cast<int>(std::lround(tip));
        const int y = static_cast<int>(std::lround(top + bend));
        c.Set(x, y - 1, kGrey + 13);
        c.Set(x, y, kGrey + 10);
        c.Set(x, y + 1, kOutline);
    }
    // The grip, wrapped in leather.
    c.Fill(28, 2, 4, 4, kRed + 5);
    c.Fill(28, 2, 4, 1, kRed + 8);
}

void PaintFist(Canvas& c, int x, int y) {
    c.Art(x - 2, y - 2, {".KKK.", "KsSsK", "KsssK", "KzszK", ".KKK."},
          {{'K', kOutline}, {'s', kSkin + 9}, {'S', kSkin + 12}, {'z', kSkin + 5}});
}

}  // namespace

Canvas Bow(bool drawn) {
    Canvas c(60, 40);
    c.Art(18, 14, kArcherBody, kArcherLegend);
    // The bow arm reaches straight up to the grip; the string arm bends out at
    // the elbow, its hand on the nock, drawn down to the brow when aiming.
    const double nockY = drawn ? 14.0 : 7.0;
    Limb(c, 23.5, 24.0, 22.5, 14.5, 1.4, kGreen, 8);
    Limb(c, 22.5, 14.5, 28.5, 3.5, 1.1, kSkin, 10);
    Limb(c, 35.5, 24.0, 40.5, drawn ? 16.5 : 13.5, 1.4, kGreen, 6);
    Limb(c, 40.5, drawn ? 16.5 : 13.5, 31.5, nockY, 1.1, kSkin, 8);
    if (drawn) {
        PaintBow(c, 24.0, 7.0, nockY);
        // The arrow on the string, its head just clear of the bow.
        const int tail = static_cast<int>(nockY);
        c.Set(29, 0, kGrey + 15);
        c.Fill(28, 1, 3, 2, kSteel + 12);
        c.Fill(29, 3, 1, tail - 2, kWood + 13);
        c.Fill(28, tail - 4, 1, 3, kRed + 9);
        c.Fill(30, tail - 4, 1, 3, kRed + 12);
    } else {
        PaintBow(c, 27.0, 5.0, 7.0);
    }
    PaintFist(c, 29, 3);
    PaintFist(c, 31, static_cast<int>(nockY));
    return c;
}

namespace {
const std::vector<Ring> kTargetRings = {
    {10.0, kGrey, 13}, {8.1, kGrey, 3}, {6.2, kBlue, 9}, {4.3, kRed, 9}, {2.3, kGold, 11}};
}  // namespace

Canvas Target() {
    return RingedDisc(kTargetRings, kTargetSize, kTargetRows, kPixelAspect);
}

Canvas SquarePixelTarget() {
    return RingedDisc(kTargetRings, kTargetSize, kTargetSize, 1.0);
}

Canvas BonusTarget() {
    Canvas c =
        RingedDisc({{10.0, kGold, 10}, {8.2, kGreen, 6}, {6.2, kGreen, 10}}, kTargetSize, kTargetRows, kPixelAspect);
    // A bold white plus, four columns by three rows thick (as wide as each
    // other on the monitor), so it reads at a glance.
    const double midX = (kTargetSize - 1) / 2.0, midY = (kTargetRows - 1) / 2.0;
    for (int y = 0; y < kTargetRows; ++y)
        for (int x = 0; x < kTargetSize; ++x) {
            const double dx = std::fabs(x - midX), dy = std::fabs(y - midY) * kPixelAspect;
            const bool in = (dx < 2 && dy < 7) || (dy < 2 && dx < 7);
            const bool edge = (dx < 3 && dy < 8) || (dy < 3 && dx < 8);
            if (in)
                c.Set(x, y, kGrey + 15 - (x + y > 19 ? 2 : 0));
            else if (edge)
                c.Set(x, y, kGreen + 1);
        }
    return c;
}

Canvas PenaltyTarget() {
    Canvas c = RingedDisc({{10.0, kGrey, 4}, {8.2, kRed, 6}, {6.5, kRed, 9}}, kTargetSize, kTargetRows, kPixelAspect);
    // The skull a row shorter in the cranium than on square pixels.
    c.Art(4, 3,
          {"...KKKKKK...", "..KWWWWWWK..", ".KWWWWWWWWK.", ".KWKKWWKKWK.", ".KWKKWWKKWK.", ".KWWWKKWWWK.",
           "..KWWKKWWK..", "...KWWWWK...", "...KWKKWK...", "....KKKK...."},
          {{'K', kOutline}, {'W', kGrey + 14}});
    return c;
}

// The frog sits facing the player: bulging eyes on top, a wide mouth, its
// folded hind legs at the sides.
const std::vector<std::string> kFrog = {
    // 0123456789012345678901
    "...KKKK........KKKK...", "..KWWWWK......KWWWWK..", ".KWWkkWWK....KWWkkWWK.", ".KWkkkWWKKKKKKWkkkWWK.",
    ".KlWWWWGLLLLLLGWWWWlK.", "KlllGGGGGLLLLGGGGGlllK", "KlGGGGGGGGGGGGGGGGGGlK", "KGGGGGGGGGGGGGGGGGGGGK",
    "KGdKKKKKKKKKKKKKKKKdGK", "KGGdGGGGGGGGGGGGGGdGGK", ".KGGdyyyyyyyyyyyydGGK.", "KKGGGdyyYYYYYYyydGGGKK",
    "KlGGGGdyyYYYYyydGGGGlK", "KGGKGGGdyyyyyydGGGKGGK", "KGGdKGGGddddddGGGKdGGK", ".KGGdKlGK....KGlKdGGK.",
    "KlGGlKGlGK..KGlGKlGGlK", "KKKKKKKKKK..KKKKKKKKKK",
};

const std::vector<std::pair<char, int>> kFrogLegend = {
    {'K', kGreen + 1}, {'d', kGreen + 4}, {'G', kGreen + 8}, {'l', kGreen + 11}, {'L', kGreen + 13},
    {'y', kGold + 11}, {'Y', kGold + 13}, {'W', kGrey + 15}, {'k', kOutline},
};

Canvas FrogInGameColours() {
    Canvas c(22, 18);
    c.Art(0, 0, kFrog, kFrogLegend);
    return c;
}

Canvas Frog(Palette* framePalette) {
    // The frog file keeps its colours in an order of its own, packed from the
    // top of the table down, so the game must remap it to show it right.
    const Palette game = GamePalette();
    Palette own(256, Rgb{0, 0, 0});
    Canvas src = FrogInGameColours();
    Canvas out(src.Width(), src.Height());
    std::vector<int> slot(256, 0);
    int next = 255;
    for (const auto& [ch, colour] : kFrogLegend) {
        (void)ch;
        if (slot[static_cast<std::size_t>(colour)] == 0) {
            slot[static_cast<std::size_t>(colour)] = next;
            own[static_cast<std::size_t>(next)] = game[static_cast<std::size_t>(colour)];
            --next;
        }
    }
    for (int y = 0; y < src.Height(); ++y)
        for (int x = 0; x < src.Width(); ++x)
            if (const int v = src.Get(x, y)) out.Set(x, y, slot[static_cast<std::size_t>(v)]);
    *framePalette = own;
    return out;
}

Canvas Arrow() {
    Canvas c(5, 17);
    c.Art(0, 0,
          {"..I..", ".IiI.", ".IiS.", "IiiSS", "..a..", "..a..", "..A..", "..a..", "..a..", "..a..", "..A..", "..a..",
           "f.a.F", "ffaFF", "ffaFF", "f.a.F", "..n.."},
          {{'I', kGrey + 15},
           {'i', kSteel + 12},
           {'S', kSteel + 8},
           {'a', kWood + 11},
           {'A', kWood + 13},
           {'f', kRed + 8},
           {'F', kRed + 12},
           {'n', kGold + 12}});
    return c;
}

Canvas Explosion() {
    // As wide and as tall as the targets, which the frog also exceeds, so it
    // covers whatever it replaces.
    Canvas c(kTargetSize, kTargetRows);
    const double midX = (kTargetSize - 1) / 2.0, midY = (kTargetRows - 1) / 2.0;
    for (int y = 0; y < kTargetRows; ++y) {
        for (int x = 0; x < kTargetSize; ++x) {
            const double dx = x - midX, dy = (y - midY) * kPixelAspect;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx);
            // Eight flames of uneven length around a hot core.
            const double flame = std::pow(std::fabs(std::cos(4.0 * a + 0.4)), 3.0);
            const double reach = 4.8 + 5.0 * flame + (Hash(x, y, 7) % 100) / 120.0;
            if (d > reach) continue;
            const double t = d / reach;
            int colour;
            if (t < 0.28)
                colour = kGrey + 15;
            else if (t < 0.45)
                colour = kGold + 15;
            else if (t < 0.62)
                colour = kGold + 12;
            else if (t < 0.78)
                colour = kGold + 8;
            else if (t < 0.9)
                colour = kRed + 10;
            else
                colour = kRed + 6;
            c.Set(x, y, colour);
        }
    }
    // A few sparks thrown clear of the fire.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{2, 8}, {16, 3}, {17, 13}, {5, 15}, {10, 1}, {1, 12}})
        c.Set(x, y, kGold + 14);
    return c;
}

const int kDigitBackground = kSteel + 1;

Canvas Digit(int d) {
    static const std::vector<std::vector<std::string>> kDigits = {
        {".####.", "##..##", "##..##", "##.###", "##.###", "###.##", "###.##", "##..##", "##..##", ".####."},
        {"..##..", ".###..", "####..", "..##..", "..##..", "..##..", "..##..", "..##..", "..##..", "######"},
        {".####.", "##..##", "....##", "....##", "...##.", "..##..", ".##...", "##....", "##....", "######"},
        {".####.", "##..##", "....##", "....##", "..###.", "....##", "....##", "....##", "##..##", ".####."},
        {"...##.", "..###.", ".####.", "##.##.", "##.##.", "######", "...##.", "...##.", "...##.", "...##."},
        {"######", "##....", "##....", "#####.", "....##", "....##", "....##", "....##", "##..##", ".####."},
        {"..###.", ".##...", "##....", "##....", "#####.", "##..##", "##..##", "##..##", "##..##", ".####."},
        {"######", "....##", "....##", "...##.", "...##.", "..##..", "..##..", "..##..", "..##..", "..##.."},
        {".####.", "##..##", "##..##", "##..##", ".####.", "##..##", "##..##", "##..##", "##..##", ".####."},
        {".####.", "##..##", "##..##", "##..##", "##..##", ".#####", "....##", "....##", "...##.", ".###.."},
    };
    Canvas c(kDigitWidth, kDigitHeight, static_cast<std::uint8_t>(kDigitBackground));
    const auto& rows = kDigits[static_cast<std::size_t>(d)];
    for (int y = 0; y < kDigitHeight; ++y)
        for (int x = 0; x < 6; ++x)
            if (rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] == '#')
                c.Set(x + 1, y, kGold + (y < 5 ? 14 - y / 2 : 12 - (y - 5) / 2));
    return c;
}

}  // namespace art
