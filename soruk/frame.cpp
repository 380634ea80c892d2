// Frame composition: the play area painted from scratch, the explosions'
// count-down and tones, the bow animation, then the frame shown at a retrace.
#include <cstring>

#include "engine/32bit.h"
#include "pc/speaker.h"
#include "soruk/frame.h"
#include "soruk/game.h"

namespace {

// Rows 0 to 169; the status bar below is only touched by its digits.
constexpr unsigned kPlayAreaBytes = 54400;
constexpr unsigned kScreenBytes = 64000;

}  // namespace

void ComposeFrame() {
    std::memset(ScrnBuf, 0, kPlayAreaBytes);

    for (int z = 0; z < 3; ++z) {
        Sprite2D& E = Explosion[z];
        if (E.Active == 0) continue;
        if (E.SpriteSpec1 == 0) {
            E.Active = 0;
            if (IsSound) pc::sound(30);
        } else {
            ExplosionImage.Display(0, E.Pos, ScrnBuf);
            if (IsSound) pc::sound(static_cast<unsigned>(E.SpriteSpec1 * 150));
            E.SpriteSpec1 = static_cast<std::int16_t>(E.SpriteSpec1 - 1);
        }
    }

    // Three frames of each bow picture per shot, the launch frame first.
    if (IsShot) {
        if (MainList.Play(0, 1, &Soruka.Pos, ScrnBuf, 3) == 0) IsShot = 0;
    } else {
        MainList.Display(0, Soruka.Pos, ScrnBuf);
    }

    for (const auto& A : Arrow)
        if (A.Active != 0) ArrowImage.Display(A.Pos, ScrnBuf);

    for (const auto& T : NormalTarget)
        if (T.Active != 0) NormalTargetImage.Display(T.Pos, ScrnBuf);

    if (Level == 3 || Level == 4) {
        for (const auto& T : AuxillaryTarget) {
            if (T.Active == 0) continue;
            if (T.SpriteSpec1 != 0)
                PosTargetImage.Display(T.Pos, ScrnBuf);
            else
                NegTargetImage.Display(T.Pos, ScrnBuf);
        }
    }
}

void DisplaySprites() {
    ComposeFrame();
    InRetraceWait = 1;
    WaitVerticalRetraceStart();
    ShowComposedFrame();
}

void ShowComposedFrame() {
    InRetraceWait = 0;
    std::memcpy(Scrn, ScrnBuf, kScreenBytes);
    TraceFrame();
}
