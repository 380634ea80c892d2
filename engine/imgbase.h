// A raw picture with a drawing origin, and its blits into a 320-wide buffer.
#pragma once

#include <cstdint>

#include "engine/point2d.h"

class Palette;

class ImageBase {
public:
    std::uint8_t* Image;
    std::uint16_t Width;
    std::uint16_t Height;
    std::int16_t OriginX;
    std::int16_t OriginY;

    ImageBase();
    ~ImageBase();
    ImageBase(const ImageBase&) = delete;
    ImageBase& operator=(const ImageBase&) = delete;

    std::uint16_t GetHeight() const { return Height; }
    std::uint16_t GetWidth() const { return Width; }
    void Display(Point2D Pos, std::uint8_t* Bufr) const;
    void DisplayOpaque(Point2D Pos, std::uint8_t* Bufr) const;
    void Transform(const Palette* CurPal, const Palette* Pal);
};
