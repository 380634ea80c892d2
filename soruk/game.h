// The game's state and operations. All state is global, as the game was
// written: the loops and rules below talk to each other only through it.
#pragma once

#include <cstdint>

#include "engine/collide.h"
#include "engine/hiscore.h"
#include "engine/imglist.h"
#include "engine/palette.h"
#include "engine/pcximage.h"
#include "engine/sprite2d.h"

// Scalar state; flags hold 0 or 1.
extern std::uint16_t Level;
extern std::int8_t IsPlay;
extern std::int8_t IsGame;
extern std::int8_t Shoot;
extern std::int8_t IsShot;
extern std::int8_t FrameCount;
extern std::int8_t AuxFrameCount;
extern std::int8_t IsSound;
extern std::uint16_t NumberOfArrows;
extern std::uint16_t Score;
extern std::int8_t IncFlag;
extern std::int32_t StartTime;
extern std::uint8_t* ScrnBuf;
extern std::uint8_t* Scrn;

extern CollisionMap* TargetCollisionMap;
extern CollisionMap* ArrowCollisionMap;

// Global objects, constructed in this order and destroyed in reverse.
extern Palette GamePal;
extern Sprite2D Soruka;
extern Sprite2D NormalTarget[3];
extern Sprite2D Arrow[10];
extern Sprite2D Explosion[10];
extern Sprite2D AuxillaryTarget[4];
extern ImageList MainList;
extern PCXImage NormalTargetImage;
extern PCXImage PosTargetImage;
extern PCXImage NegTargetImage;
extern PCXImage ArrowImage;
extern PCXImage StatusImage;
extern ImageList Numbers;
extern ImageList ExplosionImage;
extern HighScore Scor;

// Frames of the current level, counted from 1 (the trace's "frame").
extern std::uint32_t LevelFrame;

// The ends of the game and the random numbers (base.cpp): used everywhere,
// using nothing else of the game.
void EndGame();
[[noreturn]] void SetError(const char* ErrStr);
std::int16_t random(std::int16_t n);

// Driver.
void InitGame();
void Play();
// One frame of play, as the level loop runs it: keys, rules, collisions,
// score, and the picture shown at the next retrace.
void PlayFrame();
void GatherInput();
// The rules of the level (rules.cpp or rules5.cpp).
void UpdateSprites();

// Level set-up.
void InitLevel();
void Init_lvl_1();
void Init_lvl_3();
void Init_lvl_5();

// Frame rules.
void CheckCollision();
void UpdateScore();
void DisplaySprites();

// Screens.
void Introduce();
void Brief();
void EndLevel();

// Writes the trace line of the frame just shown, when the host keeps a trace.
void TraceFrame();
