// 1-bit collision masks and the byte-wise pixel-exact test.
#include "engine/collide.h"

#include "engine/imgbase.h"
#include "pc/dos.h"

CollisionMap::CollisionMap() : CMWidth(0), Width(0), Height(0), Sx(0), Sy(0), Ex(0), Ey(0), CMap(nullptr) {}

CollisionMap::~CollisionMap() {
    if (CMap != nullptr) {
        pc::farfree(CMap);
        CMap = nullptr;
    }
}

// One bit per pixel, set where the pixel is not 0; the leftmost pixel of a
// byte is its top bit, and each row ends on a byte boundary.
void CollisionMap::CreateMap(const ImageBase* Img) {
    Width = static_cast<std::int16_t>(Img->GetWidth());
    Height = static_cast<std::int16_t>(Img->GetHeight());
    CMWidth = static_cast<std::int16_t>(((Width - 1) >> 3) + 1);

    // A map whose mask cannot be had (no memory, no pixels to read, or a
    // picture too wide for the map's sizes) keeps CMap null and never collides.
    if (CMap != nullptr) {
        pc::farfree(CMap);
        CMap = nullptr;
    }
    if (Img->Image == nullptr || CMWidth <= 0 || Height <= 0) {
        return;
    }
    CMap = static_cast<std::uint8_t*>(
        pc::farmalloc(static_cast<std::uint32_t>(CMWidth) * static_cast<std::uint32_t>(Height)));
    if (CMap == nullptr) {
        return;
    }

    const std::uint8_t* Pixel = Img->Image;
    std::uint32_t MaskIdx = 0;
    for (int y = 0; y < Height; ++y) {
        std::uint8_t Byte = 0;
        int Bit = 7;
        for (int x = 0; x < Width; ++x) {
            if (*Pixel++ != 0) {
                Byte = static_cast<std::uint8_t>(Byte | (1u << Bit));
            }
            if (--Bit < 0) {
                CMap[MaskIdx++] = Byte;
                Byte = 0;
                Bit = 7;
            }
        }
        if (Bit != 7) {
            CMap[MaskIdx++] = Byte;
        }
    }
}

// The box centred on (x, y); Width may have been narrowed after the mask was built.
void CollisionMap::ComputeBounds(int x, int y) {
    Sx = static_cast<std::int16_t>(x - Width / 2);
    Sy = static_cast<std::int16_t>(y - Height / 2);
    Ex = static_cast<std::int16_t>(Sx + Width);
    Ey = static_cast<std::int16_t>(Sy + Height);
}

char CollisionMap::IsCollision(CollisionMap* Map1) {
    PC_ASSERT(Map1 != NULL, "..\\ENGINE\\COLLIDE", 156);
    // Ex and Ey are one past the box, so boxes that only touch go on to the bit test.
    if (Sx > Map1->Ex || Map1->Sx > Ex || Sy > Map1->Ey || Map1->Sy > Ey) {
        return 0;
    }
    return CollisionTestBitmap(Map1, this);
}

// Eight pixels per byte pair: Map2's bytes are shifted onto Map1's, and the
// walk stops at the first shared bit. A row ends when either mask's row runs
// out, so bits of Map2's last byte that shift past it are never examined.
char CollisionTestBitmap(CollisionMap* Map1, CollisionMap* Map2) {
    if (Map1->CMap == nullptr || Map2->CMap == nullptr) {
        return 0;
    }
    std::int32_t DeltaX = Map2->Sx - Map1->Sx;
    std::int32_t DeltaY = Map2->Sy - Map1->Sy;
    if (DeltaX < 0) {
        CollisionMap* Left = Map2;
        Map2 = Map1;
        Map1 = Left;
        DeltaX = -DeltaX;
        DeltaY = -DeltaY;
    }

    std::int32_t Index1 = 0;
    std::int32_t Index2 = 0;
    std::int32_t Row1 = 0;
    std::int32_t Row2 = 0;
    if (DeltaY > 0) {
        Row1 = DeltaY;
        Index1 = DeltaY * Map1->CMWidth;
    } else if (DeltaY < 0) {
        Row2 = -DeltaY;
        Index2 = -DeltaY * Map2->CMWidth;
    }

    const std::int32_t Skip = DeltaX / 8;
    const int Shift = static_cast<int>(DeltaX % 8);
    const std::uint8_t* Mask1 = Map1->CMap;
    const std::uint8_t* Mask2 = Map2->CMap;

    while (Row1 < Map1->Height && Row2 < Map2->Height) {
        std::int32_t w1 = Skip;
        std::int32_t w2 = 0;
        Index1 += Skip;
        std::uint8_t OldObject2Data = 0;
        while (w1 < Map1->CMWidth && w2 < Map2->CMWidth) {
            const std::uint8_t Object1Data = Mask1[Index1++];
            const std::uint8_t NewObject2Data = Mask2[Index2++];
            const std::uint16_t ShiftRegister = static_cast<std::uint16_t>(OldObject2Data << 8 | NewObject2Data);
            const std::uint8_t FinalObject2Data = static_cast<std::uint8_t>(ShiftRegister >> Shift);
            if ((Object1Data & FinalObject2Data) != 0) {
                return 1;
            }
            OldObject2Data = NewObject2Data;
            ++w1;
            ++w2;
        }
        Index1 += Map1->CMWidth - w1;
        Index2 += Map2->CMWidth - w2;
        ++Row1;
        ++Row2;
    }
    return 0;
}
