// Every global of the game in one place, so that they are constructed in
// this order and destroyed in reverse.
#include "soruk/game.h"

std::uint16_t Level = 1;
std::int8_t IsPlay = 0;
std::int8_t IsGame = 0;
std::int8_t Shoot = 0;
std::int8_t IsShot = 0;
std::int8_t FrameCount = 15;
std::int8_t AuxFrameCount = 15;
std::int8_t IsSound = 1;
std::uint16_t NumberOfArrows = 0;
std::uint16_t Score = 0;
std::int8_t IncFlag = 1;
std::int32_t StartTime = 0;
std::uint8_t* ScrnBuf = nullptr;
std::uint8_t* Scrn = nullptr;
std::uint32_t LevelFrame = 0;

CollisionMap* TargetCollisionMap = nullptr;
CollisionMap* ArrowCollisionMap = nullptr;

Palette GamePal;
Sprite2D Soruka;
Sprite2D NormalTarget[3];
Sprite2D Arrow[10];
Sprite2D Explosion[10];
Sprite2D AuxillaryTarget[4];
ImageList MainList;
PCXImage NormalTargetImage;
PCXImage PosTargetImage;
PCXImage NegTargetImage;
PCXImage ArrowImage;
PCXImage StatusImage;
ImageList Numbers;
ImageList ExplosionImage;
HighScore Scor;
