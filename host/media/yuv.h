// The VGA's pictures as a video encoder takes them: Y'CbCr 4:2:0, BT.709 in
// the studio range, each VGA pixel scale x scale, each chroma sample the mean
// of the four pixels it covers.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

// A bit for each VGA row (bit y % 8 of byte y / 8): the rows that changed.
inline constexpr int kRowMaskBytes = kScreenHeight / 8;

struct YuvPlanes {
    std::uint8_t* data[3];  // Y', Cb, Cr
    int stride[3];
};

// Writes each picture over the one before it: a game redraws a few rows a
// frame, so only those (and the chroma rows they share) are converted again.
// A new DAC or mode converts the whole picture.
class YuvConverter {
public:
    explicit YuvConverter(int scale);

    // The planes hold what the last call wrote (or anything, at the first);
    // changed marks the rows that differ from the last picture (null: all).
    void Convert(const Screen& screen, const std::uint8_t* changed, const YuvPlanes& out);

private:
    void Palette(const Screen& screen);
    void LumaRow(const std::uint8_t* src, std::uint8_t* out) const;
    void ChromaRow(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* u, std::uint8_t* v) const;

    int scale_;
    bool primed_ = false;
    bool graphics_ = false;
    std::array<std::uint8_t, kDacBytes> dac_{};
    std::array<std::uint8_t, 256> luma_{};
    std::array<std::uint16_t, 256> cb_{}, cr_{};
    // The VGA row and columns of each chroma sample's four pixels.
    std::vector<std::uint16_t> top_, bottom_, left_, right_;
};

}  // namespace host
