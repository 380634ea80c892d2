// The 320 x 200 picture scaled on the CPU to any size, as the GPU path scales
// it: up by whole factors at or just above the size (pixels stay square
// blocks), then down a little with linear sampling, so that every source row
// and column gets the same share and only block edges blend. Used where
// rendering is done in software anyway: cheaper than having SDL scale twice.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class SharpScaler {
public:
    // out: width x height pixels, pitch pixels a row; colour: the palette as ARGB.
    void Scale(const std::uint8_t* vram, const std::uint32_t* colour, int width, int height, std::uint32_t* out,
               int pitch);

private:
    struct Tap {
        int a, b;         // the two source pixels
        std::uint32_t w;  // b's weight in 256ths (0: a alone)
    };
    static std::vector<Tap> Taps(int source, int size);

    int width_ = 0, height_ = 0;
    std::vector<Tap> columns_, rows_;
    std::vector<std::uint32_t> across_;  // each source row scaled across
};

}  // namespace host
