// Collisions, explosions and the status counters.
#include "soruk/game.h"

namespace {

// Only the first three explosion slots are used; a fourth hit while they all
// show still counts, it just shows nothing.
void StartExplosion(const Point2D& At) {
    for (int z = 0; z < 3; ++z) {
        Sprite2D& E = Explosion[z];
        if (E.Active != 0) continue;
        E.Active = 1;
        E.SpriteSpec1 = 5;
        E.Pos = At;
        return;
    }
}

// Five digits, leading zeros included, centred on (x + 10 p, 185).
void DrawCounter(std::uint16_t Value, std::int32_t x) {
    std::int8_t Digit[5];
    for (int p = 4; p >= 0; --p) {
        Digit[p] = static_cast<std::int8_t>(Value % 10);
        Value = static_cast<std::uint16_t>(Value / 10);
    }
    Point2D At;
    for (int p = 0; p < 5; ++p) {
        At.SetPoint(x + 10 * p, 185);
        Numbers.DisplayOpaque(Digit[p], At, ScrnBuf);
    }
}

}  // namespace

void CheckCollision() {
    // Pair by pair: an arrow that hits is out for the rest of the frame, and
    // a target hit by a lower arrow is not tried against the higher ones.
    for (auto& A : Arrow) {
        for (auto& T : NormalTarget) {
            if (A.Active == 0 || T.Active == 0 || A.IsCollision(&T) != 1) continue;
            A.Active = 0;
            T.Active = 0;
            Score = static_cast<std::uint16_t>(Score + 10);
            IncFlag = 0;
            StartExplosion(T.Pos);
        }
    }

    if (Level != 3 && Level != 4) return;

    for (auto& A : Arrow) {
        for (auto& T : AuxillaryTarget) {
            if (A.Active == 0 || T.Active == 0 || A.IsCollision(&T) != 1) continue;
            A.Active = 0;
            T.Active = 0;
            if (T.SpriteSpec1 != 0)
                NumberOfArrows = static_cast<std::uint16_t>(NumberOfArrows + 5);
            else
                NumberOfArrows = NumberOfArrows >= 5 ? static_cast<std::uint16_t>(NumberOfArrows - 5) : 0;
            StartExplosion(T.Pos);
        }
    }
}

void UpdateScore() {
    if (NumberOfArrows == 0) IsPlay = 0;
    DrawCounter(NumberOfArrows, 90);
    DrawCounter(Score, 240);
}
