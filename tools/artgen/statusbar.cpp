// The status bar under the play area: a brushed-steel panel with two sunken
// counters, the arrows on the left and the score on the right.
#include "tools/artgen/art.h"

namespace art {
namespace {

// The game centres five digits on row 185 (row 15 of the bar) at these columns.
constexpr int kArrowsFirstDigit = 90;
constexpr int kScoreFirstDigit = 240;
constexpr int kDigitStep = 10;

void Counter(Canvas& c, int firstCentre) {
    const int left = firstCentre - kDigitWidth / 2 - 4;
    const int right = firstCentre + 4 * kDigitStep + kDigitWidth / 2 + 3;
    const int top = 15 - kDigitHeight / 2 - 4;
    const int w = right - left + 1, h = kDigitHeight + 8;
    c.Fill(left, top, w, h, kDigitBackground);
    c.Bevel(left - 1, top - 1, w + 2, h + 2, kSteel + 1, kSteel + 11);
    c.Bevel(left, top, w, h, 2, kSteel + 3);
}

void Rivet(Canvas& c, int x, int y) {
    c.Art(x - 1, y - 1, {".a.", "abc", ".c."}, {{'a', kSteel + 13}, {'b', kSteel + 9}, {'c', kSteel + 3}});
}

void Label(Canvas& c, int right, const std::string& text) {
    const int x = right - Canvas::TextWidth(text, 1);
    c.Text(x + 1, 12, text, 1, kSteel + 1);
    c.Text(x, 11, text, 1, [](int row) { return kGold + 14 - row / 2; });
}

}  // namespace

Canvas StatusBar() {
    Canvas c(320, 30);
    for (int y = 0; y < 30; ++y) {
        // A soft vertical sheen with fine brushing lines.
        const int base = y < 2 ? 11 - y : 8 - (y * 4) / 30;
        for (int x = 0; x < 320; ++x) c.Set(x, y, kSteel + base - ((x * 7 + y * 13) % 23 == 0 ? 1 : 0));
    }
    c.Fill(0, 0, 320, 1, kSteel + 13);
    c.Fill(0, 28, 320, 1, kSteel + 2);
    c.Fill(0, 29, 320, 1, kSteel + 1);
    for (int x : {5, 314}) {
        Rivet(c, x, 6);
        Rivet(c, x, 22);
    }

    Counter(c, kArrowsFirstDigit);
    Counter(c, kScoreFirstDigit);
    Label(c, kArrowsFirstDigit - 12, "ARROWS");
    Label(c, kScoreFirstDigit - 12, "SCORE");

    // A small quiver of arrows before the label and the target emblem in the middle.
    const Canvas arrow = Arrow();
    for (int i = 0; i < 3; ++i) c.Paste(arrow, 10 + i * 5, 6 + (i % 2));
    const Canvas target = Target();
    for (int y = 0; y < target.Height(); ++y)
        for (int x = 0; x < target.Width(); ++x)
            if (target.Get(x, y)) c.Set(159 - 10 + x, (30 - target.Height()) / 2 + y, target.Get(x, y));
    return c;
}

}  // namespace art
