// The spine: the start of the game, the level and frame loops, the keys of a
// frame and which level's rules move the sprites.
#include "engine/32bit.h"
#include "engine/keyboard.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "pc/state.h"
#include "soruk/frame.h"
#include "soruk/game.h"
#include "soruk/rules.h"

namespace {
// Play runs the levels and PlayFrame one frame: keys, then rules, collisions, score and picture.
// They signal through globals: clearing IsPlay ends the level, clearing IsGame the whole game.
// Either way the frame under way is still finished.
constexpr int kEsc = 1;
constexpr int kEquals = 13;
constexpr int kS = 31;
constexpr int kSpace = 57;
constexpr int kLeft = 75;
constexpr int kRight = 77;
}  // namespace

void InitGame() {
    SetVideo(0x13);
    Scrn = VideoAddress();
    ScrnBuf = static_cast<std::uint8_t*>(pc::farmalloc(64000));
    if (ScrnBuf == nullptr) SetError("Could not allocate off screen memory buffer");
    IsGame = 1;
    Scor.ScrFlnm = "SORUK.SCR";
    pc::SetProgramState({GameStateRefusal, GameStateList, PlayOn});
}

void Play() {
    while (Level <= 5 && IsGame != 0) {
        Brief();
        InitLevel();
        IsPlay = 1;
        LevelFrame = 0;
        while (IsPlay != 0 && IsGame != 0) PlayFrame();
        EndLevel();
    }
}

// The poll came at the start of the retrace DisplaySprites waits for: its
// wait reads the bit once more and ends, the frame is shown, and the level's
// loop runs its next frame, whose own wait ends at the retrace after.
void PlayOn() {
    while (!(pc::inp(0x3DA) & 0x08)) {
    }
    ShowComposedFrame();
    if (IsPlay != 0 && IsGame != 0) PlayFrame();
}

void PlayFrame() {
    ++LevelFrame;
    GatherInput();
    UpdateSprites();
    CheckCollision();
    UpdateScore();
    DisplaySprites();
}

void GatherInput() {
    IsGame = GetKeyState(kEsc) ? 0 : 1;
    if (GetKeyState(kLeft)) Soruka.Pos.X -= static_cast<std::int32_t>(Soruka.VelocityX);
    if (GetKeyState(kRight)) Soruka.Pos.X += static_cast<std::int32_t>(Soruka.VelocityX);
    if (GetKeyState(kS)) {
        IsSound = IsSound ? 0 : 1;
        host::Announcement news;
        news.kind = IsSound ? host::Announcement::Kind::SoundOn : host::Announcement::Kind::SoundOff;
        pc::Announce(news);
    }
    if (IsSound == 1)
        pc::sound(30);
    else
        pc::nosound();
    if (GetKeyState(kEquals)) {
        Score = 3500;
        IsPlay = 0;
    }
    Shoot = (GetKeyState(kSpace) && IsShot == 0) ? 1 : 0;
}

void UpdateSprites() {
    if (Level <= 4)
        UpdateSprites1();
    else if (Level == 5)
        UpdateSprites5();
}
