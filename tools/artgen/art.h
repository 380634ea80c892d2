// The art tool's shared pieces: the palettes, a canvas to paint on, and the
// pictures it paints.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace art {

// Palettes are kept as 256 (r, g, b) triples of 6-bit DAC levels, the way the
// game will see them; they are widened to 8 bits only when written.
struct Rgb {
    int r, g, b;
};
using Palette = std::vector<Rgb>;

// Sixteen-shade ramps of the game palette: Ramp + 0 is the darkest shade,
// Ramp + 15 the lightest. Index 0 is black and transparent; 1 to 15 are grey,
// but for 2, 4 and 6, which the high-score table's text takes.
enum Ramp : int {
    kGrey = 0,
    kRed = 16,
    kGold = 32,
    kGreen = 48,
    kBlue = 64,
    kSkin = 80,
    kWood = 96,
    kPurple = 112,
    kTeal = 128,
    kSteel = 144,
    // Used only by the intro and briefing pictures.
    kSky = 160,    // 32 shades, night blue through violet to a sunset orange
    kHill = 192,   // dark greens for the land
    kNight = 208,  // deep blues for panels
};

Palette GamePalette();
// The full-screen pictures' palette: the game colours plus the scenery ramps.
Palette ScreenPalette();
std::vector<std::uint8_t> ToFileLevels(const Palette& pal);

// Nearest entry (1..255) by squared distance, the way the game remaps a picture.
int NearestIndex(const Palette& pal, Rgb c);

class Canvas {
public:
    Canvas(int width, int height, std::uint8_t fill = 0);

    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

    std::uint8_t Get(int x, int y) const;
    void Set(int x, int y, int colour);
    void Fill(int x, int y, int w, int h, int colour);
    void Frame(int x, int y, int w, int h, int colour);
    // A raised (or sunken) panel edge: light on top and left, dark on bottom and right.
    void Bevel(int x, int y, int w, int h, int light, int dark);
    void Line(int x0, int y0, int x1, int y1, int colour);
    void Disc(double cx, double cy, double r, int colour);
    // A disc that looks round on the 4:3 monitor: r wide, r / kPixelAspect tall.
    void ScreenDisc(double cx, double cy, double r, int colour);

    // Pixel art given as rows of characters; the legend maps characters to
    // colours, and a character missing from it is left alone.
    void Art(int x, int y, const std::vector<std::string>& rows, const std::vector<std::pair<char, int>>& legend);

    // Copies another canvas's non-zero pixels, each source pixel scale x scale.
    void Paste(const Canvas& src, int x, int y, int scale = 1);

    // Text in the 8 x 8 font. shade(row) gives the colour of each scaled row
    // of the glyphs, so letters can carry a gradient.
    template <typename Shade>
    void Text(int x, int y, const std::string& text, int scale, Shade shade) {
        for (std::size_t i = 0; i < text.size(); ++i) {
            Glyph(x + static_cast<int>(i) * 8 * scale, y, static_cast<unsigned char>(text[i]), scale, shade);
        }
    }
    void Text(int x, int y, const std::string& text, int scale, int colour) {
        Text(x, y, text, scale, [colour](int) { return colour; });
    }
    // Text with a one-pixel outline and a drop shadow.
    template <typename Shade>
    void FancyText(int x, int y, const std::string& text, int scale, Shade shade, int outline, int shadow, int depth) {
        for (int d = depth; d >= 1; --d) Text(x + d, y + d, text, scale, shadow);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) Text(x + dx, y + dy, text, scale, outline);
        Text(x, y, text, scale, shade);
    }
    static int TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 8 * scale; }

private:
    template <typename Shade>
    void Glyph(int x, int y, unsigned char code, int scale, Shade shade);

    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
};

extern const std::uint8_t (*const kFont)[8];

template <typename Shade>
void Canvas::Glyph(int x, int y, unsigned char code, int scale, Shade shade) {
    for (int row = 0; row < 8; ++row) {
        const std::uint8_t bits = kFont[code][row];
        for (int col = 0; col < 8; ++col) {
            if (!(bits & (0x80 >> col))) continue;
            for (int sy = 0; sy < scale; ++sy) {
                const int colour = shade(row * scale + sy);
                for (int sx = 0; sx < scale; ++sx) Set(x + col * scale + sx, y + row * scale + sy, colour);
            }
        }
    }
}

// On the 4:3 monitor a 320 x 200 picture fills a 320 x 240 shape: each pixel
// shows this many times taller than wide, so round things are drawn about
// five rows for every six columns.
inline constexpr double kPixelAspect = 1.2;

// The pictures. Each returns its canvas; the frog also gives its own palette.
Canvas Bow(bool drawn);
Canvas Target();
// The same target drawn round on square pixels (20 x 20), for pictures shown
// outside the game's screen.
Canvas SquarePixelTarget();
Canvas BonusTarget();
Canvas PenaltyTarget();
Canvas Frog(Palette* framePalette);
Canvas FrogInGameColours();
Canvas Arrow();
Canvas Explosion();
Canvas Digit(int d);
Canvas StatusBar();
Canvas Intro();
Canvas Briefing(int n);

// Where the status bar's digit fields are and what colour lies under them.
// Targets are an even number of pixels wide: the game centres a picture with
// half its width rounded down, so an odd width would spill one column past
// the right edge at the end of a lane.
inline constexpr int kTargetSize = 20;
inline constexpr int kTargetRows = 17;  // 20 / kPixelAspect, rounded up
inline constexpr int kDigitWidth = 8;
inline constexpr int kDigitHeight = 10;
extern const int kDigitBackground;
// Near-black for outlines, so an outline is never the transparent 0.
inline constexpr int kOutline = 2;

}  // namespace art
