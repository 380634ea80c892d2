// The CRT look on the CPU: each of the 200 lines a beam with a dark gap
// below it, an aperture grille of red, green and blue stripes, and a little
// glow of bright colours into the gaps. Everything that costs is worked out
// once: where each screen row falls in its line, the source column and the
// grille's stripe of each screen column (for the size), and every palette
// colour at every beam height on every stripe (for the palette). Drawing is
// then a look-up per pixel.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host {

// The look needs three screen rows a line to be drawn at all: below that
// the picture stays sharp.
inline constexpr int kCrtMinHeight = 3 * 200;
inline bool CrtShows(int height) {
    return height >= kCrtMinHeight;
}

class CrtScaler {
public:
    static constexpr int kLevels = 16;  // beam heights a row can fall on
    static constexpr int kStripes = 3;  // the grille's red, green and blue

    // out: width x height pixels, pitch pixels a row; colour: the palette as ARGB.
    void Scale(const std::uint8_t* vram, const std::uint32_t* colour, int width, int height, std::uint32_t* out,
               int pitch);

private:
    void Layout(int width, int height);
    void Colours(const std::uint32_t* colour);

    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> rowLine_, rowLevel_;  // each screen row's line and beam height
    std::vector<std::uint16_t> column_;             // each screen column's source column
    std::vector<std::uint16_t> stripe_;             // and its stripe's first entry in a level's table
    std::vector<std::uint16_t> codes_;              // one line's entries, screen column by column
    std::array<std::uint32_t, 256> palette_{};      // the colours the tables were made for
    bool made_ = false;
    // [level][stripe][palette index] -> ARGB
    std::vector<std::uint32_t> table_ = std::vector<std::uint32_t>(std::size_t{kLevels} * kStripes * 256);
};

}  // namespace host
