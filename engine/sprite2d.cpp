/*
 * Loads a sprite's picture, draws it at Pos, moves Pos by the velocity and tests two sprites for
 * overlap. The picture lives in the base class, which also releases it. ColMap is neither made nor
 * freed here, so both sprites need one before IsCollision.
 */
#include "engine/sprite2d.h"

#include <new>

#include "engine/collide.h"
#include "engine/pcximage.h"

Sprite2D::Sprite2D() : SpriteSpec1(0), SpriteSpec2(0), ColMap(nullptr) {}

Sprite2D::~Sprite2D() = default;

char Sprite2D::SetImage(const char* FileName) {
    // A second picture replaces the first rather than leaking it.
    if (ImageFlag != 0 && SPData != nullptr) {
        delete SPData;
        SPData = nullptr;
        ImageFlag = 0;
    }
    // A picture held with ImageFlag 0 belongs to someone else, so its pointer is simply
    // overwritten.
    SPData = new (std::nothrow) PCXImage;
    if (SPData == nullptr) return 0;
    if (!SPData->LoadPCX(FileName, nullptr)) {
        delete SPData;
        SPData = nullptr;
        return 0;
    }
    // The halves round toward zero: a width of 13 gives -6.
    SPData->OriginX = static_cast<std::int16_t>(-(SPData->Width / 2));
    SPData->OriginY = static_cast<std::int16_t>(-(SPData->Height / 2));
    ImageFlag = 1;
    return 1;
}

void Sprite2D::Display(std::uint8_t* Bufr) const {
    if (SPData != nullptr) SPData->Display(Pos, Bufr);
}

char Sprite2D::Advance() {
    Pos.X += static_cast<std::int32_t>(VelocityX);
    Pos.Y += static_cast<std::int32_t>(VelocityY);
    return SetWithinBounds();
}

char Sprite2D::IsCollision(Sprite2D* Sp) {
    ColMap->ComputeBounds(static_cast<std::int16_t>(Pos.X), static_cast<std::int16_t>(Pos.Y));
    Sp->ColMap->ComputeBounds(static_cast<std::int16_t>(Sp->Pos.X), static_cast<std::int16_t>(Sp->Pos.Y));
    return ColMap->IsCollision(Sp->ColMap);
}
