// Frame rules of levels 1 to 4: the archer's track, the arrows, the flying
// targets and, on levels 3 and 4, the bonus and penalty target.
#include "soruk/rules.h"
#include "soruk/arrows.h"
#include "soruk/game.h"

namespace {

// Sides met by Advance: a target that reaches one leaves the screen.
constexpr char kSideEdges = 1 | 2;
// Bottom or top of the lane: the target bounces.
constexpr char kRowEdges = 4 | 8;

// Counts a launch countdown down by one (8-bit) and returns the old value.
std::int8_t Tick(std::int8_t& Counter) {
    const std::int8_t Old = Counter;
    Counter = static_cast<std::int8_t>(Old - 1);
    return Old;
}

void FlyTarget(Sprite2D& T) {
    const char r = T.Advance();
    if (r & kSideEdges)
        T.Active = 0;
    else if (r & kRowEdges)
        T.VelocityY = static_cast<std::int16_t>(-T.VelocityY);
}

std::int16_t SlopeDraw() {
    return static_cast<std::int16_t>(2 - random(5));
}

void LaunchTarget() {
    Sprite2D* T = nullptr;
    for (auto& Candidate : NormalTarget) {
        if (Candidate.Active == 0) {
            T = &Candidate;
            break;
        }
    }
    if (T == nullptr) return;

    const std::int32_t Ox = NormalTargetImage.OriginX;
    T->Active = 1;
    T->StartPoint.SetPoint(-Ox, 10);
    T->EndPoint.SetPoint(320 + Ox, 60);
    T->ColMap = TargetCollisionMap;

    // Side, then height, then the level's velocity: the order of the draws
    // fixes the sequence of targets.
    const bool FromLeft = random(10) < 5;
    if (FromLeft)
        T->Pos.SetPoint(-Ox, 10 + random(50));
    else
        T->Pos.SetPoint(320 + Ox, 10 + random(50));

    const std::int16_t Sign = FromLeft ? 1 : -1;
    switch (Level) {
        case 1:
            T->VelocityX = static_cast<std::int16_t>(4 * Sign);
            break;
        case 2:
        case 4:
            T->VelocityX = static_cast<std::int16_t>(7 * Sign);
            T->VelocityY = SlopeDraw();
            break;
        case 3:
            T->VelocityX = static_cast<std::int16_t>((4 + random(4)) * Sign);
            T->VelocityY = 0;
            break;
        default:
            break;
    }
}

// Only element 0 ever carries the bonus or penalty target.
void LaunchAuxillary() {
    Sprite2D& T = AuxillaryTarget[0];
    if (T.Active != 0) return;
    T.Active = 1;
    if (random(20) > 10) {
        T.SpriteSpec1 = 1;
        T.StartPoint.SetPoint(-static_cast<std::int32_t>(PosTargetImage.OriginX), 10);
        T.EndPoint.SetPoint(320 + static_cast<std::int32_t>(PosTargetImage.OriginX), 60);
    } else {
        T.SpriteSpec1 = 0;
        T.StartPoint.SetPoint(-static_cast<std::int32_t>(NegTargetImage.OriginX), 10);
        T.EndPoint.SetPoint(320 + static_cast<std::int32_t>(NegTargetImage.OriginX), 60);
    }
    T.ColMap = TargetCollisionMap;

    // Both kinds take their start column from the bonus picture.
    const std::int32_t Ox = PosTargetImage.OriginX;
    const bool FromLeft = random(10) < 5;
    if (FromLeft)
        T.Pos.SetPoint(-Ox, 10 + random(50));
    else
        T.Pos.SetPoint(320 + Ox, 10 + random(50));

    const std::int16_t Sign = FromLeft ? 1 : -1;
    if (Level == 3) {
        T.VelocityX = static_cast<std::int16_t>((4 + random(4)) * Sign);
    } else if (Level == 4) {
        T.VelocityX = static_cast<std::int16_t>(7 * Sign);
        T.VelocityY = SlopeDraw();
    }
}

}  // namespace

void UpdateSprites1() {
    Soruka.SetWithinBounds();

    if (Shoot) LaunchArrow(Level == 1 ? -5 : -7);

    FlyArrows();

    for (auto& T : NormalTarget)
        if (T.Active != 0) FlyTarget(T);

    if (Tick(FrameCount) == 0) {
        FrameCount = 15;
        LaunchTarget();
    }

    if (Level != 3 && Level != 4) return;

    for (auto& T : AuxillaryTarget)
        if (T.Active != 0) FlyTarget(T);

    if (Tick(AuxFrameCount) == 0) {
        AuxFrameCount = 15;
        LaunchAuxillary();
    }
}
