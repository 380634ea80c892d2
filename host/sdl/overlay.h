// What the window writes over the game's picture for the player alone: the
// still mark "PAUSED", the host's short notes ("SAVED SORUK-0001.PNG") and
// the tables over the dimmed picture.
// It is drawn only into the window, never into the screen the session keeps,
// so shots, captures, traces and recordings never see it.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct Overlay {
    std::string mark;  // in the middle of the picture, large
    std::string note;  // in its top left corner
    // Lines in the middle over the dimmed picture; the marked one (or none,
    // -1) in the marked ink.
    std::vector<std::string> board;
    int marked = -1;
    // The game's menu over the dimmed picture, in the PC's own letters; the
    // chosen line (or none, -1) in a bar.
    std::vector<std::string> menu;
    int chosen = -1;
    bool Empty() const { return mark.empty() && note.empty() && board.empty() && menu.empty(); }
    bool operator==(const Overlay&) const = default;
};

// A line of text in the window's small font on a dark box, one pixel a dot:
// ARGB, transparent around the box. Letters are shown in capitals; what the
// font lacks shows as a space.
struct TextImage {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

// Where a part of the overlay goes in a picture, and the size of each dot.
struct OverlayPlace {
    int x, y, scale;
};

namespace overlay_detail {

struct Glyph {
    char c;
    std::array<std::uint8_t, 7> rows;  // five dots a row, the leftmost in bit 4
};

// A 5 x 7 font of the capitals, the digits and what file names and notes need.
inline constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},  {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},  {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},  {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},  {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},  {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},  {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},  {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},  {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},  {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},  {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},  {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},  {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},  {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},  {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},  {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},  {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},  {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},  {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},  {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},  {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},  {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},  {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},  {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
    {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},  {'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
    {'\\', {0x00, 0x10, 0x08, 0x04, 0x02, 0x01, 0x00}},
};

inline constexpr int kCellW = 6, kCellH = 9, kPad = 2;
inline constexpr int kLineH = 12;  // lines under one another, apart enough to be read as rows
inline constexpr std::uint32_t kInk = 0xFFFFFFFFu, kBox = 0xC0000000u;
inline constexpr std::uint32_t kMarkedInk = 0xFFFFFF55u;  // the line to look at, in yellow
inline constexpr std::uint32_t kDim = 0x80000000u;        // over the picture beneath the tables

inline const Glyph* Find(char c) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    for (const Glyph& g : kFont)
        if (g.c == c) return &g;
    return nullptr;
}

inline std::uint32_t Over(std::uint32_t under, std::uint32_t top) {
    const std::uint32_t a = top >> 24;
    if (a == 0) return under;
    if (a == 255) return top;
    const std::uint32_t v = 255 - a;
    // Each channel on its own: divided together, red's remainder would run into blue.
    const auto channel = [&](int shift) {
        return ((top >> shift & 0xFFu) * a + (under >> shift & 0xFFu) * v) / 255 << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

}  // namespace overlay_detail

// Lines of text, one under another, as one TextImage; the marked line (or
// none, -1) in the marked ink.
inline TextImage RenderLines(const std::vector<std::string>& lines, int marked = -1) {
    using namespace overlay_detail;
    TextImage image;
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    if (longest == 0) return image;
    image.width = static_cast<int>(longest) * kCellW - 1 + 2 * kPad;
    image.height = static_cast<int>(lines.size() - 1) * kLineH + kCellH + 2 * kPad - 2;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, kBox);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::uint32_t ink = static_cast<int>(n) == marked ? kMarkedInk : kInk;
        const int y0 = kPad + static_cast<int>(n) * kLineH;
        for (std::size_t i = 0; i < lines[n].size(); ++i) {
            const Glyph* g = Find(lines[n][i]);
            if (!g) continue;
            const int x0 = kPad + static_cast<int>(i) * kCellW;
            for (int row = 0; row < 7; ++row)
                for (int dot = 0; dot < 5; ++dot)
                    if (g->rows[static_cast<std::size_t>(row)] & (0x10 >> dot))
                        image.pixels[static_cast<std::size_t>(y0 + row) * image.width + x0 + dot] = ink;
        }
    }
    return image;
}

// The text as a TextImage.
inline TextImage RenderText(const std::string& text) {
    if (text.empty()) return {};
    return RenderLines({text});
}

// Darkens an area width x height (pitch pixels a row) of ARGB pixels, for
// the tables to stand out.
inline void Dim(std::uint32_t* pixels, int pitch, int width, int height) {
    // As Over(pixel, kDim), by a table: a whole window's pixels every frame.
    static const std::array<std::uint8_t, 256> kDimmed = [] {
        std::array<std::uint8_t, 256> dimmed{};
        for (std::uint32_t c = 0; c < 256; ++c)
            dimmed[c] = static_cast<std::uint8_t>(c * (255 - (overlay_detail::kDim >> 24)) / 255);
        return dimmed;
    }();
    for (int y = 0; y < height; ++y)
        for (std::uint32_t *p = pixels + static_cast<std::size_t>(y) * pitch, *end = p + width; p < end; ++p)
            *p = 0xFF000000u | std::uint32_t{kDimmed[*p >> 16 & 0xFF]} << 16 |
                 std::uint32_t{kDimmed[*p >> 8 & 0xFF]} << 8 | kDimmed[*p & 0xFF];
}

// Blends image, each pixel as a block of scale x scale, into the ARGB pixels
// of an area width x height (pitch pixels a row) at x, y; what falls outside
// is left out.
inline void BlendText(const TextImage& image, int scale, int x, int y, std::uint32_t* pixels, int pitch, int width,
                      int height) {
    for (int iy = 0; iy < image.height * scale; ++iy) {
        const int py = y + iy;
        if (py < 0 || py >= height) continue;
        std::uint32_t* row = pixels + static_cast<std::size_t>(py) * pitch;
        const std::uint32_t* src = image.pixels.data() + static_cast<std::size_t>(iy / scale) * image.width;
        for (int ix = std::max(0, -x); ix < image.width * scale && x + ix < width; ++ix)
            row[x + ix] = overlay_detail::Over(row[x + ix], src[ix / scale]);
    }
}

// The mark in the middle of a picture of width x height.
inline OverlayPlace MarkPlace(const TextImage& mark, int width, int height) {
    // About a sixth of the picture's height, and never wider than it.
    int scale = std::max(1, height / 6 / std::max(1, mark.height));
    while (scale > 1 && mark.width * scale > width) --scale;
    return {(width - mark.width * scale) / 2, (height - mark.height * scale) / 2, scale};
}

// The note in its top left corner.
inline OverlayPlace NotePlace(const TextImage& note, int width, int height) {
    int scale = std::max(1, height / 240);
    while (scale > 1 && note.width * scale > width) --scale;
    return {2 * scale, 2 * scale, scale};
}

// The tables in the middle: as large as the notes' scale allows, in whole
// steps, smaller if they would not fit.
inline OverlayPlace BoardPlace(const TextImage& board, int width, int height) {
    int scale = std::max(1, height / 240);
    while (scale > 1 && (board.width * scale > width || board.height * scale > height)) --scale;
    return {(width - board.width * scale) / 2, (height - board.height * scale) / 2, scale};
}

}  // namespace host
