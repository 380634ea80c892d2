// Painting primitives of the art tool.
#include <cmath>

#include "pc/font.h"
#include "tools/artgen/art.h"

namespace art {

// Paints palette indices, one byte per pixel, into a row-by-row buffer. Every shape, sprite, paste
// and glyph ends in Set, which clips to the canvas and adjusts reserved greys, so drawing may run
// past an edge. Only the constructor's fill goes in unadjusted. The font table is bound here
// because the Glyph template in the header reads it.
const std::uint8_t (*const kFont)[8] = pc::Font8x8;

Canvas::Canvas(int width, int height, std::uint8_t fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), fill) {}

std::uint8_t Canvas::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[static_cast<std::size_t>(y * width_ + x)];
}

void Canvas::Set(int x, int y, int colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // 2, 4 and 6 are the high-score table's text colours: a grey meant there
    // takes the next lighter shade.
    if (colour == kGrey + 2 || colour == kGrey + 4 || colour == kGrey + 6) ++colour;
    pixels_[static_cast<std::size_t>(y * width_ + x)] = static_cast<std::uint8_t>(colour);
}

void Canvas::Fill(int x, int y, int w, int h, int colour) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) Set(i, j, colour);
}

void Canvas::Frame(int x, int y, int w, int h, int colour) {
    Fill(x, y, w, 1, colour);
    Fill(x, y + h - 1, w, 1, colour);
    Fill(x, y, 1, h, colour);
    Fill(x + w - 1, y, 1, h, colour);
}

void Canvas::Bevel(int x, int y, int w, int h, int light, int dark) {
    Fill(x, y, w, 1, light);
    Fill(x, y, 1, h, light);
    // Starting one pixel in leaves the top-right and bottom-left corners light.
    Fill(x + 1, y + h - 1, w - 1, 1, dark);
    Fill(x + w - 1, y + 1, 1, h - 1, dark);
}

void Canvas::Line(int x0, int y0, int x1, int y1, int colour) {
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        Set(x0, y0, colour);
        if (x0 == x1 && y0 == y1) break;
        // Both tests must use the error from before either step. From (0,0) to (3,1) this paints
        // (0,0), (1,0), (2,1), (3,1).
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void Canvas::Disc(double cx, double cy, double r, int colour) {
    // The box is a pixel larger each way because the casts truncate; the distance test decides. A
    // centre on a half, such as 9.5 with r = 10, gives an even width, columns 0 to 19.
    for (int y = static_cast<int>(cy - r - 1); y <= static_cast<int>(cy + r + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) Set(x, y, colour);
}

void Canvas::ScreenDisc(double cx, double cy, double r, int colour) {
    const double ry = r / kPixelAspect;
    for (int y = static_cast<int>(cy - ry - 1); y <= static_cast<int>(cy + ry + 1); ++y)
        for (int x = static_cast<int>(cx - r - 1); x <= static_cast<int>(cx + r + 1); ++x) {
            // Row distance is stretched back to column units: r = 6 about a whole-pixel centre
            // spans 13 columns but 11 rows.
            const double dy = (y - cy) * kPixelAspect;
            if ((x - cx) * (x - cx) + dy * dy <= r * r) Set(x, y, colour);
        }
}

void Canvas::Art(int x, int y, const std::vector<std::string>& rows, const std::vector<std::pair<char, int>>& legend) {
    for (std::size_t j = 0; j < rows.size(); ++j) {
        for (std::size_t i = 0; i < rows[j].size(); ++i) {
            for (const auto& [ch, colour] : legend) {
                // The first matching entry wins. One mapped to 0 paints transparency over what was
                // there.
                if (rows[j][i] == ch) {
                    Set(x + static_cast<int>(i), y + static_cast<int>(j), colour);
                    break;
                }
            }
        }
    }
}

void Canvas::Paste(const Canvas& src, int x, int y, int scale) {
    for (int j = 0; j < src.Height(); ++j)
        for (int i = 0; i < src.Width(); ++i) {
            const std::uint8_t c = src.Get(i, j);
            // Indices are copied as they are, so both canvases must share a palette.
            if (c) Fill(x + i * scale, y + j * scale, scale, scale, c);
        }
}

}  // namespace art
