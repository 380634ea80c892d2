// Level set-up: the pictures, lists and collision maps of a level, the archer
// at its start, a fresh quiver, the status bar, the palette and the keys.
#include <new>

#include "engine/keyboard.h"
#include "pc/clock.h"
#include "pc/speaker.h"
#include "soruk/game.h"

namespace {

const char* const kSorukaError = "Not enough memory to initialize the sprite : SORUKA";
const char* const kTargetError = "Not enough memory to initialize the target.";
const char* const kMapError = "Not enough memory to create collision Map";

// Pictures drawn on a sprite are centred on its position.
void CentreOrigin(ImageBase& Img) {
    Img.OriginX = static_cast<std::int16_t>(-(Img.GetWidth() / 2));
    Img.OriginY = static_cast<std::int16_t>(-(Img.GetHeight() / 2));
}

void LoadBow() {
    if (!MainList.AddImage("IMAGES\\BOW_1.PCX")) SetError(kSorukaError);
    if (!MainList.AddImage("IMAGES\\BOW_2.PCX")) SetError(kSorukaError);
}

void PlaceArcher() {
    Soruka.Pos.SetPoint(160, 150);
    Soruka.StartPoint.SetPoint(30, 150);
    Soruka.EndPoint.SetPoint(290, 150);
}

// The shared target map; narrowed to a strip three columns wide so that only
// an arrow reaching the target's middle can hit it.
void MakeTargetMap() {
    TargetCollisionMap = new (std::nothrow) CollisionMap;
    if (TargetCollisionMap == nullptr) SetError(kMapError);
    TargetCollisionMap->CreateMap(&NormalTargetImage);
    TargetCollisionMap->Width = 3;
}

// What every level loads after its target: arrow, status bar, digits, explosion.
void LoadCommon() {
    if (!ArrowImage.LoadPCX("IMAGES\\ARROW.PCX", nullptr)) SetError("Could not load the arrow Image");
    ArrowCollisionMap = new (std::nothrow) CollisionMap;
    if (ArrowCollisionMap == nullptr) SetError(kMapError);
    ArrowCollisionMap->CreateMap(&ArrowImage);
    CentreOrigin(ArrowImage);

    if (!StatusImage.LoadPCX("IMAGES\\STATUS.PCX", nullptr)) SetError("Could not load status display");

    char Name[] = "IMAGES\\?.PCX";
    for (char d = 0; d < 10; ++d) {
        Name[7] = static_cast<char>('0' + d);
        if (!Numbers.AddImage(Name)) SetError("Could not load the number list.");
    }

    if (!ExplosionImage.AddImage("IMAGES\\EXPLODE.PCX")) SetError("Could not load the Explosion image.");
}

}  // namespace

void InitLevel() {
    switch (Level) {
        case 1:
        case 2:
            Init_lvl_1();
            break;
        case 3:
        case 4:
            Init_lvl_1();
            Init_lvl_3();
            break;
        case 5:
            Init_lvl_5();
            break;
        default:
            break;
    }
    Point2D At;
    At.SetPoint(0, 170);
    StatusImage.DisplayOpaque(At, ScrnBuf);
    // The bar is never redrawn during the level, so its pixels can go now.
    StatusImage.Reset();
    GamePal.SetVGAPalette();
    if (IsSound == 1) pc::sound(30);
    // Last, after everything that can fail: SetError needs no keyboard clean-up.
    SetButtonKeysMode();
}

void ReleaseLevel() {
    NormalTargetImage.Reset();
    MainList.Reset();
    ArrowImage.Reset();
    StatusImage.Reset();
    Numbers.Reset();
    ExplosionImage.Reset();
    PosTargetImage.Reset();
    NegTargetImage.Reset();
    if (TargetCollisionMap != nullptr) {
        delete TargetCollisionMap;
        TargetCollisionMap = nullptr;
    }
    if (ArrowCollisionMap != nullptr) {
        delete ArrowCollisionMap;
        ArrowCollisionMap = nullptr;
    }
}

void Init_lvl_1() {
    LoadBow();
    Soruka.Pos.SetPoint(160, 150);
    if (Level == 1)
        Soruka.VelocityX = 5;
    else if (Level == 2)
        Soruka.VelocityX = 7;
    Soruka.StartPoint.SetPoint(30, 150);
    Soruka.EndPoint.SetPoint(290, 150);

    if (!NormalTargetImage.LoadPCX("IMAGES\\TARGET.PCX", &GamePal)) SetError(kTargetError);
    MakeTargetMap();
    CentreOrigin(NormalTargetImage);

    LoadCommon();

    NumberOfArrows = 500;
    Score = 0;
}

void Init_lvl_3() {
    // The penalty target's palette is read last and is the one that stays.
    if (!PosTargetImage.LoadPCX("IMAGES\\POSTARG.PCX", &GamePal)) SetError(kTargetError);
    CentreOrigin(PosTargetImage);
    if (!NegTargetImage.LoadPCX("IMAGES\\NEGTARG.PCX", &GamePal)) SetError(kTargetError);
    CentreOrigin(NegTargetImage);
}

void Init_lvl_5() {
    Palette Pal;
    LoadBow();
    PlaceArcher();
    Soruka.VelocityX = 10;

    // The frog comes with its own colours; bring it into the game palette,
    // which stays as the last level left it.
    if (!NormalTargetImage.LoadPCX("IMAGES\\FROG.PCX", &Pal)) SetError(kTargetError);
    NormalTargetImage.Transform(&Pal, &GamePal);
    MakeTargetMap();
    CentreOrigin(NormalTargetImage);

    LoadCommon();

    StartTime = pc::clock();
    IncFlag = 1;
    NumberOfArrows = 500;
    Score = 0;
    FrameCount = 15;
}
