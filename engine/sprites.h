// A position that moves by a velocity inside a rectangle.
#pragma once

#include <cstdint>

#include "engine/point2d.h"

class PCXImage;

class Sprite {
public:
    char ImageFlag;
    PCXImage* SPData;
    Point2D Pos;
    Point2D StartPoint;
    Point2D EndPoint;
    char Active;
    std::int16_t VelocityX;
    std::int16_t VelocityY;

    Sprite();
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    char SetWithinBounds();
};
