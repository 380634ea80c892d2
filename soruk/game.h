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

namespace pc {
class Archive;
}

// Every global of the game with the value the program starts with, in the
// order they are constructed (and destroyed in reverse). The declarations
// below, the definitions in state.cpp and ResetGameState() are all made from
// this one list, so a global added to it is put back by the reset too.
//   VALUE(type, name, start): scalar state; flags hold 0 or 1. LevelFrame
//     counts the frames of the current level from 1 (the trace's "frame");
//     InRetraceWait is 1 while a frame of play waits for the retrace that
//     shows it, the one place where the game's state can be kept.
//   OBJECT(type, name, extent): built by its default constructor; extent is
//     the array's bound, or empty.
#define SORUK_GAME_STATE(VALUE, OBJECT)               \
    VALUE(std::uint16_t, Level, 1)                    \
    VALUE(std::int8_t, IsPlay, 0)                     \
    VALUE(std::int8_t, IsGame, 0)                     \
    VALUE(std::int8_t, Shoot, 0)                      \
    VALUE(std::int8_t, IsShot, 0)                     \
    VALUE(std::int8_t, FrameCount, 15)                \
    VALUE(std::int8_t, AuxFrameCount, 15)             \
    VALUE(std::int8_t, IsSound, 1)                    \
    VALUE(std::uint16_t, NumberOfArrows, 0)           \
    VALUE(std::uint16_t, Score, 0)                    \
    VALUE(std::int8_t, IncFlag, 1)                    \
    VALUE(std::int32_t, StartTime, 0)                 \
    VALUE(std::uint8_t*, ScrnBuf, nullptr)            \
    VALUE(std::uint8_t*, Scrn, nullptr)               \
    VALUE(std::uint32_t, LevelFrame, 0)               \
    VALUE(CollisionMap*, TargetCollisionMap, nullptr) \
    VALUE(CollisionMap*, ArrowCollisionMap, nullptr)  \
    VALUE(std::int8_t, InRetraceWait, 0)              \
    OBJECT(Palette, GamePal, )                        \
    OBJECT(Sprite2D, Soruka, )                        \
    OBJECT(Sprite2D, NormalTarget, [3])               \
    OBJECT(Sprite2D, Arrow, [10])                     \
    OBJECT(Sprite2D, Explosion, [10])                 \
    OBJECT(Sprite2D, AuxillaryTarget, [4])            \
    OBJECT(ImageList, MainList, )                     \
    OBJECT(PCXImage, NormalTargetImage, )             \
    OBJECT(PCXImage, PosTargetImage, )                \
    OBJECT(PCXImage, NegTargetImage, )                \
    OBJECT(PCXImage, ArrowImage, )                    \
    OBJECT(PCXImage, StatusImage, )                   \
    OBJECT(ImageList, Numbers, )                      \
    OBJECT(ImageList, ExplosionImage, )               \
    OBJECT(HighScore, Scor, )

#define SORUK_DECLARE_VALUE(Type, Name, Start) extern Type Name;
#define SORUK_DECLARE_OBJECT(Type, Name, Extent) extern Type Name Extent;
SORUK_GAME_STATE(SORUK_DECLARE_VALUE, SORUK_DECLARE_OBJECT)
#undef SORUK_DECLARE_VALUE
#undef SORUK_DECLARE_OBJECT

// Puts every global of the list back to the value the program starts with,
// releasing what the game owns of them: the frame buffer, the level's maps
// and pictures (Scrn is the machine's video memory and only forgotten).
// It touches no device, so it may run with the machine off.
void ResetGameState();

// The game's part of the machine's state (pc/state.h): why it cannot be kept
// now (null when it can), the list itself, read both ways, and the way on from
// a poll in play to the next frame's picture. InitGame hands them to the PC.
const char* GameStateRefusal();
void GameStateList(pc::Archive& a);
void PlayOn();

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
// The level's pictures, lists and collision maps go (EndLevel, and a state
// put back on another level's pictures).
void ReleaseLevel();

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
