// The game's sprite: a Sprite with two free integers and a collision map.
#pragma once

#include <cstdint>

#include "engine/sprites.h"

class CollisionMap;

class Sprite2D : public Sprite {
public:
    std::int16_t SpriteSpec1;
    std::int16_t SpriteSpec2;
    CollisionMap* ColMap;

    Sprite2D();
    ~Sprite2D();

    char SetImage(const char* FileName);
    void Display(std::uint8_t* Bufr) const;
    char Advance();
    char IsCollision(Sprite2D* Sp);
};
