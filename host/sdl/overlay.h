// What the window writes over the game's picture for the player alone: the
// still mark "PAUSED" and the host's short notes ("SAVED SORUK-0001.PNG").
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
    bool Empty() const { return mark.empty() && note.empty(); }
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
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}}, {'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},
};

inline constexpr int kCellW = 6, kCellH = 9, kPad = 2;
inline constexpr std::uint32_t kInk = 0xFFFFFFFFu, kBox = 0xC0000000u;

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
    const std::uint32_t rb = ((top & 0xFF00FFu) * a + (under & 0xFF00FFu) * v) / 255 & 0xFF00FFu;
    const std::uint32_t g = ((top & 0x00FF00u) * a + (under & 0x00FF00u) * v) / 255 & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

}  // namespace overlay_detail

// The text as a TextImage.
inline TextImage RenderText(const std::string& text) {
    TextImage image;
    if (text.empty()) return image;
    image.width = static_cast<int>(text.size()) * overlay_detail::kCellW - 1 + 2 * overlay_detail::kPad;
    image.height = overlay_detail::kCellH + 2 * overlay_detail::kPad - 2;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, overlay_detail::kBox);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const overlay_detail::Glyph* g = overlay_detail::Find(text[i]);
        if (!g) continue;
        const int x0 = overlay_detail::kPad + static_cast<int>(i) * overlay_detail::kCellW;
        for (int row = 0; row < 7; ++row)
            for (int dot = 0; dot < 5; ++dot)
                if (g->rows[static_cast<std::size_t>(row)] & (0x10 >> dot))
                    image.pixels[static_cast<std::size_t>(overlay_detail::kPad + row) * image.width + x0 + dot] =
                        overlay_detail::kInk;
    }
    return image;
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

}  // namespace host
