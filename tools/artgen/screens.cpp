// The full-screen pictures: the intro with the title, and the four briefings.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/artgen/art.h"

namespace art {
namespace {

// Repeatable scatter: the same inputs give the same number, so the pictures come out alike on each
// run. Unsigned arithmetic wraps without undefined behaviour, and the 0x7FFF mask keeps the result
// from going negative, so callers can use % on it directly.
int Hash(int x, int y) {
    unsigned h = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 2246822519u;
    h ^= h >> 15;
    h *= 2246822519u;
    return static_cast<int>((h ^ (h >> 13)) & 0x7FFFu);
}

// Ordered dither so the sky's 32 shades blend without bands.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

void Sky(Canvas& c, int horizon) {
    for (int y = 0; y < horizon; ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // t runs from 0 to just under 31. With horizon 150, row 75 gives t = 15.5, so base is
            // 15 and the fraction scales to 8. That row's thresholds are 15, 7, 13 and 5, two of
            // them below 8, so half its pixels move up to shade 16.
            const double t = static_cast<double>(y) / horizon * 31.0;
            const int base = static_cast<int>(t);
            const int step = (t - base) * 16 > kBayer[y & 3][x & 3] ? 1 : 0;
            c.Set(x, y, kSky + std::min(31, base + step));
        }
}

// Scatters 90 stars over rows 0 to bottom - 1, so bottom must be above zero. They are drawn in the
// grey ramp, which Backdrop relies on to find them again.
void Stars(Canvas& c, int bottom) {
    for (int i = 0; i < 90; ++i) {
        const int x = Hash(i, 1) % c.Width();
        const int y = Hash(i, 2) % bottom;
        // Falls from 15 at the top to 6 in the last row. Taking off up to 3 for variety, or 6 for
        // the arms of a cross, therefore never goes below kGrey + 0.
        const int fade = 15 - (y * 10) / bottom;
        c.Set(x, y, kGrey + fade - Hash(i, 3) % 4);
        if (i % 11 == 0) {
            c.Set(x - 1, y, kGrey + fade - 6);
            c.Set(x + 1, y, kGrey + fade - 6);
            c.Set(x, y - 1, kGrey + fade - 6);
            c.Set(x, y + 1, kGrey + fade - 6);
        }
    }
}

// Rolling hills: a ridge line of a few sines, filled below.
void Hills(Canvas& c, int level, double amp, double phase, int shade) {
    for (int x = 0; x < c.Width(); ++x) {
        // The three weights add up to 1, so the ridge stays within amp rows of level: level 138
        // with amp 10 keeps it between rows 128 and 148.
        const double h = level + amp * (std::sin(x * 0.021 + phase) * 0.6 + std::sin(x * 0.057 + phase * 2.0) * 0.3 +
                                        std::sin(x * 0.13 + phase) * 0.1);
        // The fill runs to the bottom of the canvas, so farther hills must be painted before
        // nearer ones. The comparison adds 1 on the ridge row, giving it a lighter edge.
        for (int y = static_cast<int>(h); y < c.Height(); ++y) c.Set(x, y, kHill + shade + (y == static_cast<int>(h)));
    }
}

// The shadow goes down first, one pixel right and below, so the text covers it where they overlap.
void Centred(Canvas& c, int y, const std::string& text, int scale, int colour, int shadow) {
    const int x = (c.Width() - Canvas::TextWidth(text, scale)) / 2;
    c.Text(x + 1, y + 1, text, scale, shadow);
    c.Text(x, y, text, scale, colour);
}

}  // namespace

Canvas Intro() {
    Canvas c(320, 200);
    Sky(c, 150);
    Stars(c, 80);
    // The setting sun behind the far hills.
    for (int r = 26; r >= 0; --r) c.ScreenDisc(250, 140, r, kGold + 15 - (r * 8) / 26);
    // The sky ends at row 149 and this ridge lies no lower than row 148, so no unpainted gap shows
    // between them. Painting it after the sun hides the lower part of the disc.
    Hills(c, 138, 10, 1.0, 3);
    Hills(c, 160, 14, 4.0, 1);
    for (int y = 182; y < 200; ++y) c.Fill(0, y, 320, 1, kHill + 0);

    // Targets in flight across the dusk, an arrow rising from the archer.
    c.Paste(Target(), 150, 95, 2);
    // Three streaks trail away to the lower left, 14, 11 and 8 pixels wide.
    for (int i = 0; i < 3; ++i) c.Fill(128 - i * 9, 110 + i * 4, 14 - i * 3, 1, kSky + 26);
    c.Paste(BonusTarget(), 232, 97);
    c.Paste(PenaltyTarget(), 276, 83);
    c.Paste(Arrow(), 64, 86, 2);
    c.Paste(Bow(true), 10, 120, 2);

    // The title.
    const std::string title = "SORUK";
    const int scale = 7;
    const int x = (320 - Canvas::TextWidth(title, scale)) / 2 + scale;
    // The colour depends on the row: gold dims from kGold + 15 to kGold + 9 by row 19, then row 20
    // switches to kRed + 14, which darkens every four rows.
    c.FancyText(
        x, 12, title, scale, [](int row) { return row < 20 ? kGold + 15 - row / 3 : kRed + 14 - (row - 20) / 4; },
        kOutline, kSky + 2, 4);
    Centred(c, 72, "A TALE OF BOW AND ARROW", 1, kGold + 13, kSky + 1);
    Centred(c, 188, "PRESS ANY KEY", 1, kGrey + 13, kOutline);
    return c;
}

namespace {

// The fill comes first because the bevels are drawn over its edge. The innermost bevel swaps light
// and dark, so the raised rim drops into a sunken face.
void Panel(Canvas& c, int x, int y, int w, int h, int fill) {
    c.Fill(x, y, w, h, fill);
    c.Bevel(x, y, w, h, kSteel + 12, kSteel + 3);
    c.Bevel(x + 1, y + 1, w - 2, h - 2, kSteel + 8, kSteel + 5);
    c.Bevel(x + 2, y + 2, w - 4, h - 4, kSteel + 3, kSteel + 10);
}

void Heading(Canvas& c, int x, int y, const std::string& text, int scale) {
    // The gradient spans 7 * scale rows whatever the size. At scale 3, row 0 is kGold + 15 and row
    // 20 is kGold + 10, since 120 / 21 gives 5.
    c.FancyText(
        x, y, text, scale, [scale](int row) { return kGold + 15 - (row * 6) / (7 * scale); }, kOutline, kNight + 0,
        scale / 2 + 1);
}

void Lines(Canvas& c, int x, int y, const std::vector<std::string>& lines, int step = 11) {
    for (const std::string& line : lines) {
        c.Text(x + 1, y + 1, line, 1, kNight + 0);
        c.Text(x, y, line, 1, kGrey + 14);
        y += step;
    }
}

// The shadow is one string but the coloured text is three pieces. They line up only while 88
// equals the width of "PASS MARK: " at scale 1, so a font change must change it too.
void PassMark(Canvas& c, int x, int y, const std::string& points) {
    c.Text(x + 1, y + 1, "PASS MARK: " + points + " POINTS", 1, kNight + 0);
    c.Text(x, y, "PASS MARK:", 1, kGold + 11);
    c.Text(x + 88, y, points, 1, kGold + 15);
    c.Text(x + 88 + Canvas::TextWidth(points + " ", 1), y, "POINTS", 1, kGold + 11);
}

// gap is measured from x, not from the end of the key name, so rows sharing a gap have their
// actions aligned.
void KeyRow(Canvas& c, int x, int y, const std::string& key, int gap, const std::string& action) {
    c.Text(x + 1, y + 1, key, 1, kNight + 0);
    c.Text(x, y, key, 1, kGold + 14);
    c.Text(x + gap + 1, y + 1, action, 1, kNight + 0);
    c.Text(x + gap, y, action, 1, kGrey + 15);
}

// A dotted flight path leading to where the target is drawn: bright dots
// with a dark shadow, so they stand out from the starry backdrop, fading
// towards where the flight began.
void Flight(Canvas& c, const std::vector<std::pair<int, int>>& path) {
    // The whole path is measured first so that the fade runs across all its legs instead of
    // restarting at each corner.
    int length = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i)
        length += std::max(std::abs(path[i + 1].first - path[i].first), std::abs(path[i + 1].second - path[i].second));
    int travelled = 0;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const auto [x0, y0] = path[i];
        const auto [x1, y1] = path[i + 1];
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        // A repeated point gives steps = 0 and the loop body is skipped, so the divisions by steps
        // never see zero.
        for (int k = 0; k < steps; k += 4) {
            const int x = x0 + (x1 - x0) * k / steps, y = y0 + (y1 - y0) * k / steps;
            // Shades climb from 9 towards 15. The level 2 path is 117 steps long, so its third leg
            // starts at 52 with 9 + 312 / 117 = 11, and its last at 104 with 14.
            const int shade = 9 + (6 * (travelled + k)) / std::max(1, length);
            c.Fill(x + 1, y + 1, 2, 2, kNight + 0);
            c.Fill(x, y, 2, 2, kGold + shade);
        }
        travelled += steps;
    }
}

void Backdrop(Canvas& c) {
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) {
            // base reaches 6 at most, so with the dither step the background uses kNight + 1 to
            // kNight + 8.
            const double t = y / 200.0 * 7.0;
            const int base = static_cast<int>(t);
            c.Set(x, y, kNight + 1 + base + ((t - base) * 16 > kBayer[y & 3][x & 3] ? 1 : 0));
        }
    Stars(c, 200);
    // The background is all at kNight or above, so a lower index must be a star. Each is
    // recoloured within the night ramp, brighter ones to kNight + 9 and the rest to kNight + 7, to
    // keep them dim behind the words. The steel frame is drawn afterwards so this pass cannot
    // touch it.
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            if (c.Get(x, y) < kNight) c.Set(x, y, kNight + 6 + (c.Get(x, y) > 10 ? 3 : 1));
    c.Bevel(0, 0, 320, 200, kSteel + 12, kSteel + 2);
    c.Bevel(1, 1, 318, 198, kSteel + 8, kSteel + 4);
    c.Bevel(2, 2, 316, 196, kSteel + 3, kSteel + 9);
}

}  // namespace

// Pages share the backdrop, heading and controls panel; the switch fills the space between, which
// must end above the panel at row 157. Any n other than 1, 2 or 4 gives the level 3 page.
Canvas Briefing(int n) {
    Canvas c(320, 200);
    Backdrop(c);
    const std::string title = "BRIEFING";
    Heading(c, (320 - Canvas::TextWidth(title, 3)) / 2 + 3, 8, title, 3);
    c.Fill(16, 35, 288, 1, kSteel + 10);
    c.Fill(16, 36, 288, 1, kSteel + 3);

    const Canvas target = Target();
    switch (n) {
        case 1:
            // Shown before level 1 and again before level 5.
            // The trail runs beside the heading, above the words, into
            // the target's middle.
            Heading(c, 16, 39, "LEVEL 1", 2);
            // The trail stops at column 258, just short of the target pasted at 262.
            Flight(c, {{140, 55}, {258, 55}});
            c.Paste(target, 262, 39, 2);
            Lines(c, 16, 60, {"Targets fly straight across", "the sky. Each hit scores 10."}, 10);
            PassMark(c, 16, 81, "3000");
            c.Fill(16, 92, 288, 1, kSteel + 6);
            Heading(c, 16, 95, "LEVEL 5", 2);
            Lines(c, 16, 114,
                  {"Frogs pop up and vanish.", "Beat the clock: 15 minutes!", "Each 100 points: 10 arrows!"}, 10);
            PassMark(c, 16, 145, "1200");
            c.Paste(FrogInGameColours(), 262, 100, 2);
            break;
        case 2:
            Heading(c, 16, 44, "LEVEL 2", 2);
            Lines(
                c, 16, 66,
                {"The targets fly faster,", "and now they climb and dive.", "Lead your shots!", "Each hit scores 10."});
            PassMark(c, 16, 118, "2500");
            // Climbing and diving on the way to the target.
            Flight(c, {{204, 130}, {216, 104}, {228, 130}, {240, 104}, {252, 130}, {262, 117}});
            c.Paste(target, 266, 101, 2);
            break;
        default: {
            // Levels 3 and 4 share one layout; this flag changes only the heading, the text and
            // the pass mark.
            const bool faster = n == 4;
            Heading(c, 16, 44, faster ? "LEVEL 4" : "LEVEL 3", 2);
            Lines(c, 16, 66,
                  faster ? std::vector<std::string>{"Bonus and penalty targets,", "and everything flies faster,",
                                                    "climbing and diving."}
                         : std::vector<std::string>{"Bonus and penalty targets", "join the normal ones.",
                                                    "Each normal hit scores 10."});
            c.Paste(target, 258, 52, 2);
            c.Paste(BonusTarget(), 16, 101);
            c.Text(42, 106, "5 ARROWS MORE", 1, kGreen + 13);
            c.Paste(PenaltyTarget(), 162, 101);
            c.Text(188, 106, "5 ARROWS FEWER", 1, kRed + 12);
            PassMark(c, 16, 128, faster ? "2500" : "3000");
            break;
        }
    }

    Panel(c, 8, 157, 304, 35, kNight + 3);
    c.Text(16, 161, "CONTROLS", 1, kSteel + 13);
    KeyRow(c, 16, 171, "LEFT/RIGHT", 88, "MOVE");
    KeyRow(c, 16, 181, "SPACE", 88, "SHOOT");
    KeyRow(c, 164, 171, "S", 32, "SOUND ON/OFF");
    KeyRow(c, 164, 181, "ESC", 32, "QUIT");
    return c;
}

}  // namespace art
