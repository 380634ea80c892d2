// 1-bit collision masks and the byte-wise pixel-exact test.
#pragma once

#include <cstdint>

// Turns a picture into a one-bit mask and tests placed masks for overlap: CreateMap first, then
// ComputeBounds at every new position, then IsCollision, which compares the boxes before the bits.
class ImageBase;

class CollisionMap {
public:
    std::int16_t CMWidth;
    std::int16_t Width;
    std::int16_t Height;
    std::int16_t Sx;
    std::int16_t Sy;
    std::int16_t Ex;
    std::int16_t Ey;
    std::uint8_t* CMap;

    CollisionMap();
    ~CollisionMap();
    CollisionMap(const CollisionMap&) = delete;
    CollisionMap& operator=(const CollisionMap&) = delete;

    void CreateMap(const ImageBase* Img);
    void ComputeBounds(int x, int y);
    char IsCollision(CollisionMap* Map1);
};

char CollisionTestBitmap(CollisionMap* Map1, CollisionMap* Map2);
