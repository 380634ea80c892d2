// Frame rules of level 5: frogs pop up at random places for 36 frames, the
// level runs against the clock and steady hitting earns arrows.
#include "pc/clock.h"
#include "soruk/arrows.h"
#include "soruk/game.h"
#include "soruk/rules.h"

namespace {

// About fifteen minutes of BIOS ticks.
constexpr double kLevelTicks = 16380.0;

void LaunchFrog() {
    for (auto& T : NormalTarget) {
        if (T.Active != 0) continue;
        T.Active = 1;
        T.SpriteSpec1 = 35;
        T.StartPoint.SetPoint(-static_cast<std::int32_t>(NormalTargetImage.OriginX),
                              -static_cast<std::int32_t>(NormalTargetImage.OriginY));
        T.EndPoint.SetPoint(320 + static_cast<std::int32_t>(NormalTargetImage.OriginX), 70);
        // Row first, then column.
        const std::int16_t y = random(71);
        const std::int16_t x = random(320);
        T.Pos.SetPoint(x, y);
        // Keeps the whole frog on screen and its centre no lower than row 70.
        T.SetWithinBounds();
        T.ColMap = TargetCollisionMap;
        return;
    }
}

}  // namespace

void UpdateSprites5() {
    Soruka.SetWithinBounds();

    if (Shoot) LaunchArrow(-10);

    FlyArrows();

    for (auto& T : NormalTarget) {
        if (T.Active == 0) continue;
        const std::int16_t Old = T.SpriteSpec1;
        T.SpriteSpec1 = static_cast<std::int16_t>(Old - 1);
        if (Old == 0) T.Active = 0;
    }

    const std::int8_t Old = FrameCount;
    FrameCount = static_cast<std::int8_t>(Old - 1);
    if (Old <= 0) {
        FrameCount = 15;
        LaunchFrog();
    }

    const std::int32_t Elapsed = pc::clock() - StartTime;
    if (static_cast<double>(Elapsed) >= kLevelTicks) IsPlay = 0;

    // Paid once per hit that leaves the score on a round hundred.
    if (IncFlag == 0 && Score % 100 == 0) {
        NumberOfArrows = static_cast<std::uint16_t>(NumberOfArrows + 10);
        IncFlag = 1;
    }
}
