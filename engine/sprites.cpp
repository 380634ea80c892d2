/*
 * Holds a sprite's position within the rectangle from StartPoint to EndPoint, edges included, and
 * releases its picture only if ImageFlag marks it as owned.
 */
#include "engine/sprites.h"

#include "engine/pcximage.h"

Sprite::Sprite() : ImageFlag(0), SPData(nullptr), Active(0), VelocityX(0), VelocityY(0) {
    Pos.SetPoint(0, 0);
    StartPoint.SetPoint(0, 0);
    EndPoint.SetPoint(320, 200);
}

Sprite::~Sprite() {
    // Only a picture the sprite loaded itself is its own to release.
    if (ImageFlag != 0 && SPData != nullptr) {
        delete SPData;
        SPData = nullptr;
    }
}

// X gives 1 above its limit or 2 below, and Y adds 4 or 8, so 9 means X too high and Y too low.
char Sprite::SetWithinBounds() {
    char Result = 0;
    if (Pos.X > EndPoint.X) {
        Pos.X = EndPoint.X;
        Result = 1;
    } else if (Pos.X < StartPoint.X) {
        Pos.X = StartPoint.X;
        Result = 2;
    }
    if (Pos.Y > EndPoint.Y) {
        Pos.Y = EndPoint.Y;
        Result = static_cast<char>(Result + 4);
    } else if (Pos.Y < StartPoint.Y) {
        Pos.Y = StartPoint.Y;
        Result = static_cast<char>(Result + 8);
    }
    return Result;
}
