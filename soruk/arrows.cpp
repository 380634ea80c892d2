// The arrows, the same on every level: loosed from the bow, flying up with a
// falling tone, retired at the top.
#include "soruk/arrows.h"

#include "pc/speaker.h"
#include "soruk/game.h"

void LaunchArrow(std::int16_t Speed) {
    IsShot = 1;
    Shoot = 0;
    for (auto& A : Arrow) {
        if (A.Active != 0) continue;
        A.Active = 1;
        A.Pos = Soruka.Pos;
        A.VelocityY = Speed;
        // The arrow is retired once its top would pass above row 0.
        A.StartPoint.SetPoint(0, -static_cast<std::int32_t>(ArrowImage.OriginY));
        A.EndPoint.SetPoint(320, 200);
        A.ColMap = ArrowCollisionMap;
        --NumberOfArrows;
        return;
    }
}

void FlyArrows() {
    for (auto& A : Arrow) {
        if (A.Active == 0) continue;
        // The tone falls as the arrow climbs: 100 Hz per row, before the move.
        if (IsSound) pc::sound(static_cast<std::uint16_t>(A.Pos.Y * 100));
        if (A.Advance() != 0) {
            A.Active = 0;
            if (IsSound) pc::sound(30);
        }
    }
}
