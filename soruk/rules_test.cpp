// The game's set-up and frame rules called directly, inside the test process,
// on a machine of our own with the fixture pictures in the current directory.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/keyboard.h"
#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/game_images.h"
#include "tests/support/run.h"

using namespace soruk_test;

namespace {

// The C library's generator the machine runs, to foresee the rules' draws.
class Foresee {
public:
    std::int16_t random(std::int16_t n) {
        next_ = next_ * 1103515245u + 12345u;
        const std::int32_t r = static_cast<std::int32_t>((next_ / 65536u) % 32768u);
        return static_cast<std::int16_t>(r * n / 32768);
    }

private:
    std::uint32_t next_ = 1;
};

// The game's values as the program starts: they are constant-initialised, so
// this copy, made before main, sees them before anything has run.
struct StartValues {
#define SORUK_START_VALUE(Type, Name, Start) Type Name = ::Name;
#define SORUK_START_OBJECT(Type, Name, Extent)
    SORUK_GAME_STATE(SORUK_START_VALUE, SORUK_START_OBJECT)
#undef SORUK_START_VALUE
#undef SORUK_START_OBJECT
};
const StartValues kAtStart;

// True when the object is as its default constructor leaves it, as every
// object of the game is when the program starts.
bool AsBuilt(const Point2D& p, const Point2D& fresh) {
    return p.X == fresh.X && p.Y == fresh.Y && p.Z == fresh.Z;
}
bool AsBuilt(const Sprite2D& s) {
    const Sprite2D fresh;
    return s.ImageFlag == fresh.ImageFlag && s.SPData == fresh.SPData && AsBuilt(s.Pos, fresh.Pos) &&
           AsBuilt(s.StartPoint, fresh.StartPoint) && AsBuilt(s.EndPoint, fresh.EndPoint) && s.Active == fresh.Active &&
           s.VelocityX == fresh.VelocityX && s.VelocityY == fresh.VelocityY && s.SpriteSpec1 == fresh.SpriteSpec1 &&
           s.SpriteSpec2 == fresh.SpriteSpec2 && s.ColMap == fresh.ColMap;
}
bool AsBuilt(const Palette& p) {
    const Palette fresh;
    return std::memcmp(p.Red, fresh.Red, sizeof p.Red) == 0 && std::memcmp(p.Green, fresh.Green, sizeof p.Green) == 0 &&
           std::memcmp(p.Blue, fresh.Blue, sizeof p.Blue) == 0;
}
bool AsBuilt(const PCXImage& i) {
    const PCXImage fresh;
    return i.Image == fresh.Image && i.Width == fresh.Width && i.Height == fresh.Height && i.OriginX == fresh.OriginX &&
           i.OriginY == fresh.OriginY && i.BytesPerLine == fresh.BytesPerLine && i.LineBuffer == fresh.LineBuffer;
}
bool AsBuilt(const ImageList& l) {
    const ImageList fresh;
    return l.CurrentImage == fresh.CurrentImage && l.NetImages == fresh.NetImages && l.FrameCount == fresh.FrameCount &&
           std::equal(std::begin(l.Images), std::end(l.Images), std::begin(fresh.Images)) &&
           std::equal(std::begin(l.Sequence), std::end(l.Sequence), std::begin(fresh.Sequence)) &&
           l.NetSequence == fresh.NetSequence;
}
bool AsBuilt(const HighScore& h) {
    const HighScore fresh;
    return std::memcmp(&h.Scr, &fresh.Scr, sizeof h.Scr) == 0 && h.ScrFlnm == fresh.ScrFlnm && h.Level == fresh.Level;
}
// A number moved off its start; a pointer is left to what the game made it.
template <typename T>
void MoveOff(T& value, T start) {
    if constexpr (std::is_integral_v<T>) value = static_cast<T>(start + 3);
}

template <typename T, std::size_t N>
bool AsBuilt(const T (&all)[N]) {
    return std::all_of(std::begin(all), std::end(all), [](const T& one) { return AsBuilt(one); });
}

std::uint8_t Pixel(int x, int y) {
    return ScrnBuf[y * 320 + x];
}

class GameRules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new std::string(soruk_test::TempDir());
        WriteImages(*dir_);
    }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(*dir_);
        delete dir_;
        dir_ = nullptr;
    }

    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(*dir_);
        auto h = std::make_unique<soruk_test::FakeHost>();
        host_ = h.get();
        pc::PowerOn(std::move(h));
        ResetGameState();
        liveAtStart_ = pc::LiveAllocations();
        // The palette the earlier levels leave, which level 5 keeps.
        const auto pal = FixturePalette(Mark::Other);
        for (int i = 0; i < 256; ++i) {
            GamePal.Red[i] = static_cast<std::uint8_t>(pal[3 * i] / 4);
            GamePal.Green[i] = static_cast<std::uint8_t>(pal[3 * i + 1] / 4);
            GamePal.Blue[i] = static_cast<std::uint8_t>(pal[3 * i + 2] / 4);
        }
        InitGame();
    }

    void TearDown() override {
        if (IsButtonState()) SetNormalKeysMode();
        EndGame();
        pc::PowerOff();
        ResetGameState();
        std::filesystem::current_path(old_);
    }

    void StartLevel(std::uint16_t level) {
        Level = level;
        InitLevel();
        IsPlay = 1;
    }

    // A sprite in play at (x, y) with the map of its kind.
    static void Place(Sprite2D& s, std::int32_t x, std::int32_t y, CollisionMap* map) {
        s.Active = 1;
        s.Pos.SetPoint(x, y);
        s.ColMap = map;
    }

    static void PlaceTarget(Sprite2D& s, std::int32_t x, std::int32_t y) {
        Place(s, x, y, TargetCollisionMap);
        s.StartPoint.SetPoint(12, 10);
        s.EndPoint.SetPoint(308, 60);
    }

    soruk_test::FakeHost* host_ = nullptr;
    std::uint64_t liveAtStart_ = 0;  // the machine's blocks before InitGame

private:
    static std::string* dir_;
    std::filesystem::path old_;
};

std::string* GameRules::dir_ = nullptr;

}  // namespace

// The base tone sounds from the set-up on, before the level's first frame,
// unless the sound is off. What the player sees of a set-up is in
// LevelStart (tests/levels_test.cpp).
TEST_F(GameRules, SetUpStartsTheBaseToneUnlessTheSoundIsOff) {
    for (const int sound : {1, 0}) {
        SCOPED_TRACE(sound);
        TearDown();
        SetUp();
        IsSound = static_cast<std::int8_t>(sound);
        StartLevel(1);
        EXPECT_EQ(pc::SpeakerHz(), sound ? 30u : 0u);
    }
}

// S turns the sound over at each press: the base tone stops and starts
// again, and the host hears of each turn to tell the player.
TEST_F(GameRules, STurnsTheSoundOverAndTheHostIsTold) {
    StartLevel(1);
    const struct {
        std::uint8_t key;
        unsigned hz;
        std::vector<std::string> events;
    } frames[] = {
        {0x1F, 0, {"sound off"}},  // S pressed
        {0x9F, 0, {}},             // let go: no turn
        {0x1F, 30, {"sound on"}},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.hz);
        host_->events.clear();
        pc::KeyboardInterrupt(f.key);
        GatherInput();
        EXPECT_EQ(pc::SpeakerHz(), f.hz);
        EXPECT_EQ(host_->events, f.events);
    }
}

// An arrow moves in its launch frame, at the speed of its level.
TEST_F(GameRules, ArrowLeavesAtTheSpeedOfItsLevel) {
    for (std::uint16_t level = 1; level <= 5; ++level) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        StartLevel(level);
        Soruka.Pos.SetPoint(20, 150);  // pulled back onto the track first
        Shoot = 1;
        UpdateSprites();
        const std::int16_t speed = level == 1 ? -5 : level == 5 ? -10 : -7;
        EXPECT_EQ(Arrow[0].Active, 1);
        EXPECT_EQ(Arrow[0].Pos.X, 30);
        EXPECT_EQ(Arrow[0].Pos.Y, 150 + speed);
        EXPECT_EQ(Arrow[0].VelocityY, speed);
        EXPECT_EQ(Arrow[0].StartPoint.Y, 5);
        EXPECT_EQ(Arrow[0].ColMap, ArrowCollisionMap);
        EXPECT_EQ(NumberOfArrows, 499);
        EXPECT_EQ(IsShot, 1);
        EXPECT_EQ(Shoot, 0);
        EXPECT_EQ(pc::SpeakerHz(), 15000u);
    }
}

// With all ten arrows in flight a shot looses nothing, but the bow still
// plays its six frames: three of each picture.
TEST_F(GameRules, TenArrowsInFlightBlockTheEleventh) {
    StartLevel(1);
    for (int i = 0; i < 10; ++i) {
        Place(Arrow[i], 100 + 8 * i, 100, ArrowCollisionMap);
        Arrow[i].VelocityY = -5;
        Arrow[i].StartPoint.SetPoint(0, 5);
    }
    Shoot = 1;
    UpdateSprites();
    EXPECT_EQ(NumberOfArrows, 500);
    EXPECT_EQ(IsShot, 1);
    EXPECT_EQ(Shoot, 0);
    const std::uint8_t bow[] = {kBow1, kBow1, kBow1, kBow2, kBow2, kBow2};
    for (int frame = 0; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        DisplaySprites();
        EXPECT_EQ(Pixel(160, 150), bow[frame]);
        EXPECT_EQ(IsShot, frame < 5 ? 1 : 0);
    }
    DisplaySprites();
    EXPECT_EQ(Pixel(160, 150), kBow1);
}

// A target from either edge of its lane does not move in its launch frame,
// crosses in 74 frames and leaves in the next.
TEST_F(GameRules, TargetCrossesItsLane) {
    StartLevel(1);
    bool seen[2] = {false, false};
    for (int tries = 0; tries < 40 && !(seen[0] && seen[1]); ++tries) {
        NormalTarget[0].Active = 0;
        FrameCount = 0;
        UpdateSprites();
        Sprite2D& t = NormalTarget[0];
        ASSERT_EQ(t.Active, 1);
        const bool left = t.Pos.X == 12;
        if (seen[left ? 0 : 1]) continue;
        seen[left ? 0 : 1] = true;
        SCOPED_TRACE(left ? "from the left" : "from the right");
        EXPECT_EQ(t.Pos.X, left ? 12 : 308);
        EXPECT_EQ(t.VelocityX, left ? 4 : -4);
        EXPECT_EQ(t.VelocityY, 0);
        EXPECT_EQ(t.StartPoint.X, 12);
        EXPECT_EQ(t.EndPoint.X, 308);
        EXPECT_EQ(t.ColMap, TargetCollisionMap);
        const std::int32_t y = t.Pos.Y;
        FrameCount = 100;  // no launch while it flies
        for (int f = 1; f <= 74; ++f) {
            UpdateSprites();
            ASSERT_EQ(t.Active, 1) << f;
            ASSERT_EQ(t.Pos.X, left ? 12 + 4 * f : 308 - 4 * f);
            ASSERT_EQ(t.Pos.Y, y);
        }
        UpdateSprites();
        EXPECT_EQ(t.Active, 0);
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

// The lane's top and bottom bounce a target; a side retires it, even when
// a row edge is met in the same move.
TEST_F(GameRules, TargetsBounceOffTheirLane) {
    const struct {
        std::int32_t x, y;
        std::int16_t vx, vy;
        std::int32_t endX, endY;
        std::int16_t endVy;
        char active;
    } cases[] = {
        {100, 59, 7, 2, 107, 60, -2, 1}, {100, 11, -7, -2, 93, 10, 2, 1}, {100, 58, 7, 2, 107, 60, 2, 1},
        {305, 59, 7, 2, 308, 60, 2, 0},  {14, 11, -7, -2, 12, 10, -2, 0},
    };
    StartLevel(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x * 1000 + c.y);
        FrameCount = 100;
        PlaceTarget(NormalTarget[1], c.x, c.y);
        NormalTarget[1].VelocityX = c.vx;
        NormalTarget[1].VelocityY = c.vy;
        UpdateSprites();
        EXPECT_EQ(NormalTarget[1].Pos.X, c.endX);
        EXPECT_EQ(NormalTarget[1].Pos.Y, c.endY);
        EXPECT_EQ(NormalTarget[1].VelocityY, c.endVy);
        EXPECT_EQ(NormalTarget[1].Active, c.active);
    }
}

// A tick that finds the slots full is used up; the auxiliary target waits
// for element 0 even when the other three are free.
TEST_F(GameRules, FullSlotsLetTheTickPass) {
    StartLevel(4);
    for (auto& t : NormalTarget) {
        PlaceTarget(t, 100, 30);
        t.VelocityX = 1;
    }
    PlaceTarget(AuxillaryTarget[0], 100, 30);
    AuxillaryTarget[0].VelocityX = 1;
    FrameCount = 0;
    AuxFrameCount = 0;
    UpdateSprites();
    EXPECT_EQ(FrameCount, 15);
    EXPECT_EQ(AuxFrameCount, 15);
    for (int k = 1; k < 4; ++k) EXPECT_EQ(AuxillaryTarget[k].Active, 0);
    // Nothing was drawn from the generator.
    NormalTarget[0].Active = 0;
    FrameCount = 0;
    UpdateSprites();
    Foresee rnd;
    EXPECT_EQ(NormalTarget[0].Pos.X, rnd.random(10) < 5 ? 12 : 308);
    EXPECT_EQ(NormalTarget[0].Pos.Y, 10 + rnd.random(50));
}

// Levels 1 and 2 leave the auxiliary targets alone.
TEST_F(GameRules, NoAuxillaryTargetOnLevelsOneAndTwo) {
    for (std::uint16_t level = 1; level <= 2; ++level) {
        TearDown();
        SetUp();
        StartLevel(level);
        Init_lvl_3();
        PlaceTarget(AuxillaryTarget[0], 100, 30);
        AuxillaryTarget[0].VelocityX = 4;
        AuxFrameCount = 0;
        FrameCount = 100;
        Place(Arrow[0], 100, 35, ArrowCollisionMap);
        for (int f = 0; f < 40; ++f) {
            UpdateSprites();
            CheckCollision();
            DisplaySprites();
        }
        EXPECT_EQ(AuxFrameCount, 0);
        EXPECT_EQ(AuxillaryTarget[0].Pos.X, 100);
        EXPECT_EQ(AuxillaryTarget[0].Active, 1);
        EXPECT_EQ(NumberOfArrows, 500);
        EXPECT_EQ(Pixel(90, 25), 0) << "not drawn";
    }
}

// Hits pair by pair: the lower arrow scores, an arrow hits one target only.
TEST_F(GameRules, HitsArePairedInOrder) {
    StartLevel(1);
    // Two arrows on one target.
    PlaceTarget(NormalTarget[1], 100, 40);
    Place(Arrow[3], 100, 45, ArrowCollisionMap);
    Place(Arrow[6], 100, 44, ArrowCollisionMap);
    CheckCollision();
    EXPECT_EQ(Arrow[3].Active, 0);
    EXPECT_EQ(Arrow[6].Active, 1);
    EXPECT_EQ(NormalTarget[1].Active, 0);
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(IncFlag, 0);
    EXPECT_EQ(Explosion[0].Active, 1);
    EXPECT_EQ(Explosion[0].SpriteSpec1, 5);
    EXPECT_EQ(Explosion[0].Pos.X, 100);
    EXPECT_EQ(Explosion[0].Pos.Y, 40);

    // One arrow over two targets.
    Arrow[6].Active = 0;
    PlaceTarget(NormalTarget[0], 200, 40);
    PlaceTarget(NormalTarget[2], 200, 40);
    NormalTarget[2].Pos.Z = 9;
    Place(Arrow[1], 200, 45, ArrowCollisionMap);
    CheckCollision();
    EXPECT_EQ(NormalTarget[0].Active, 0);
    EXPECT_EQ(NormalTarget[2].Active, 1);
    EXPECT_EQ(Arrow[1].Active, 0);
    EXPECT_EQ(Score, 20);
    EXPECT_EQ(Explosion[1].Active, 1);
    EXPECT_EQ(Explosion[1].Pos.X, 200);
}

// Only an arrow that reaches the target's narrowed box hits it: the box is
// columns 99 to 102 of a target at 100, with the mask's first column at 99.
TEST_F(GameRules, OnlyTheMiddleOfATargetCounts) {
    StartLevel(1);
    const struct {
        std::int32_t arrowX;
        bool hit;
    } cases[] = {{100, true}, {97, true}, {96, false}, {90, false}, {104, true}, {105, false}, {110, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arrowX);
        Score = 0;
        PlaceTarget(NormalTarget[0], 100, 40);
        Place(Arrow[0], c.arrowX, 40, ArrowCollisionMap);
        CheckCollision();
        EXPECT_EQ(Score, c.hit ? 10 : 0);
        EXPECT_EQ(NormalTarget[0].Active, c.hit ? 0 : 1);
        for (auto& e : Explosion) e.Active = 0;
    }
}

// Bonus and penalty hits change the quiver, not the score; a penalty that
// empties it ends the level in the same frame.
TEST_F(GameRules, BonusAndPenaltyHits) {
    const struct {
        std::int16_t kind;
        std::uint16_t before, after;
        std::int8_t playing;
    } cases[] = {{0, 3, 0, 0}, {0, 5, 0, 0}, {0, 6, 1, 1}, {0, 500, 495, 1}, {1, 500, 505, 1}, {1, 1, 6, 1}};
    StartLevel(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        PlaceTarget(AuxillaryTarget[0], 100, 40);
        AuxillaryTarget[0].SpriteSpec1 = c.kind;
        Place(Arrow[2], 100, 45, ArrowCollisionMap);
        NumberOfArrows = c.before;
        IsPlay = 1;
        IncFlag = 1;
        CheckCollision();
        UpdateScore();
        EXPECT_EQ(AuxillaryTarget[0].Active, 0);
        EXPECT_EQ(Arrow[2].Active, 0);
        EXPECT_EQ(NumberOfArrows, c.after);
        EXPECT_EQ(IsPlay, c.playing);
        EXPECT_EQ(Score, 0);
        EXPECT_EQ(IncFlag, 1);
        EXPECT_EQ(Explosion[0].Active, 1);
        Explosion[0].Active = 0;
    }
}

// An arrow that hit a normal target is out before the auxiliary pass; on
// level 2 the auxiliary targets are not tried at all.
TEST_F(GameRules, AuxillaryTargetsOnlyOnLevelsThreeAndFour) {
    StartLevel(3);
    PlaceTarget(NormalTarget[0], 100, 40);
    PlaceTarget(AuxillaryTarget[0], 100, 40);
    Place(Arrow[0], 100, 45, ArrowCollisionMap);
    NumberOfArrows = 100;
    CheckCollision();
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(AuxillaryTarget[0].Active, 1);
    EXPECT_EQ(NumberOfArrows, 100);

    Level = 2;
    Place(Arrow[0], 100, 45, ArrowCollisionMap);
    CheckCollision();
    EXPECT_EQ(AuxillaryTarget[0].Active, 1);
    EXPECT_EQ(Arrow[0].Active, 1);
}

// Three explosions at most: a fourth hit scores and shows nothing.
TEST_F(GameRules, FourthExplosionIsNotStarted) {
    StartLevel(1);
    for (int z = 0; z < 3; ++z) {
        Explosion[z].Active = 1;
        Explosion[z].SpriteSpec1 = 3;
        Explosion[z].Pos.SetPoint(50 * z + 30, 20);
    }
    PlaceTarget(NormalTarget[0], 250, 40);
    Place(Arrow[0], 250, 45, ArrowCollisionMap);
    CheckCollision();
    EXPECT_EQ(Score, 10);
    EXPECT_EQ(NormalTarget[0].Active, 0);
    for (int z = 0; z < 3; ++z) EXPECT_EQ(Explosion[z].Pos.X, 50 * z + 30);
    for (int z = 3; z < 10; ++z) EXPECT_EQ(Explosion[z].Active, 0);
}

// Hits a frame apart: the third explodes in the third slot while the first
// two still show, and the screen shows all three.
TEST_F(GameRules, ThirdHitExplodesWhileTwoShow) {
    StartLevel(1);
    host_->tracing = true;
    const std::int32_t xs[] = {60, 160, 260};
    for (int hit = 0; hit < 3; ++hit) {
        PlaceTarget(NormalTarget[hit], xs[hit], 40);
        Place(Arrow[hit], xs[hit], 45, ArrowCollisionMap);
        CheckCollision();
        DisplaySprites();
        EXPECT_EQ(Score, 10 * (hit + 1));
    }
    for (int z = 0; z < 3; ++z) {
        SCOPED_TRACE(z);
        EXPECT_EQ(Explosion[z].Active, 1);
        EXPECT_EQ(Explosion[z].Pos.X, xs[z]);
        EXPECT_EQ(Scrn[40 * 320 + xs[z]], kExplosion);
    }
    ASSERT_FALSE(host_->lines.empty());
    EXPECT_NE(host_->lines.back().find("\"Explosion\":[[1,60,40,2],[1,160,40,3],[1,260,40,4]]"), std::string::npos)
        << host_->lines.back();
}

// Both counters in five digits, leading zeros drawn.
TEST_F(GameRules, StatusCounters) {
    StartLevel(1);
    const struct {
        std::uint16_t arrows, score;
        const char* shownArrows;
        const char* shownScore;
    } cases[] = {{500, 120, "00500", "00120"}, {0, 0, "00000", "00000"}, {65535, 12340, "65535", "12340"}};
    for (const auto& c : cases) {
        NumberOfArrows = c.arrows;
        Score = c.score;
        IsPlay = 1;
        UpdateScore();
        EXPECT_EQ(IsPlay, c.arrows == 0 ? 0 : 1);
        for (int p = 0; p < 5; ++p) {
            EXPECT_EQ(Pixel(90 + 10 * p, 185), kDigit + (c.shownArrows[p] - '0')) << c.shownArrows << " " << p;
            EXPECT_EQ(Pixel(240 + 10 * p, 185), kDigit + (c.shownScore[p] - '0')) << c.shownScore << " " << p;
            // Opaque: the whole 8 x 10 cell is the digit's.
            EXPECT_EQ(Pixel(90 + 10 * p - 4, 180), kDigit + (c.shownArrows[p] - '0'));
        }
        EXPECT_EQ(Pixel(140, 185), kStatus);
    }
}

// An explosion shows for five frames with falling tones, then ends with the
// base tone; with the sound off it still counts down but sets no tone.
TEST_F(GameRules, ExplosionFramesAndTones) {
    for (std::int8_t sound = 1; sound >= 0; --sound) {
        SCOPED_TRACE(static_cast<int>(sound));
        TearDown();
        SetUp();
        StartLevel(1);
        IsSound = sound;
        pc::sound(1234);
        PlaceTarget(NormalTarget[0], 100, 40);
        Place(Arrow[0], 100, 45, ArrowCollisionMap);
        CheckCollision();
        const unsigned tones[] = {750, 600, 450, 300, 150, 30};
        for (int f = 0; f < 6; ++f) {
            DisplaySprites();
            EXPECT_EQ(pc::SpeakerHz(), sound ? tones[f] : 1234u) << f;
            EXPECT_EQ(Explosion[0].Active, f < 5 ? 1 : 0) << f;
            EXPECT_EQ(Pixel(100, 40), f < 5 ? kExplosion : 0) << f;
        }
    }
}

// The highest-numbered arrow's tone is the one left, or the base tone when
// it was retired; an explosion drawn later overrides both.
TEST_F(GameRules, ArrowTones) {
    StartLevel(2);
    Place(Arrow[1], 50, 100, ArrowCollisionMap);
    Arrow[1].VelocityY = -7;
    Place(Arrow[4], 60, 80, ArrowCollisionMap);
    Arrow[4].VelocityY = -7;
    Arrow[1].StartPoint.SetPoint(0, 5);
    Arrow[4].StartPoint.SetPoint(0, 5);
    FrameCount = 100;
    UpdateSprites();
    EXPECT_EQ(pc::SpeakerHz(), 8000u);
    Arrow[4].Pos.SetPoint(60, 6);
    UpdateSprites();
    EXPECT_EQ(Arrow[4].Active, 0);
    EXPECT_EQ(pc::SpeakerHz(), 30u);
    Explosion[2].Active = 1;
    Explosion[2].SpriteSpec1 = 2;
    Explosion[2].Pos.SetPoint(200, 30);
    DisplaySprites();
    EXPECT_EQ(pc::SpeakerHz(), 300u);
}

// Later pictures cover earlier ones: explosion, bow, arrow, target, then
// the auxiliary target on levels 3 and 4 only.
TEST_F(GameRules, DrawingOrder) {
    const struct {
        std::uint16_t level;
        bool explosion, arrow, target, aux;
        std::uint8_t shown;
    } cases[] = {
        {3, true, true, true, true, kPenalty}, {3, true, true, true, false, kTarget},
        {3, true, true, false, false, kArrow}, {3, true, false, false, false, kBow1},
        {2, true, true, true, true, kTarget},  {5, false, false, false, true, kBow1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        TearDown();
        SetUp();
        StartLevel(c.level);
        // Pictures for the auxiliary targets even where the level has none.
        if (c.level != 3) Init_lvl_3();
        ScrnBuf[20 * 320 + 20] = 99;  // the play area is cleared every frame
        Soruka.Pos.SetPoint(160, 150);
        if (c.explosion) {
            Explosion[0].Active = 1;
            Explosion[0].SpriteSpec1 = 5;
            Explosion[0].Pos = Soruka.Pos;
        }
        if (c.arrow) Place(Arrow[9], 160, 150, ArrowCollisionMap);
        if (c.target) Place(NormalTarget[2], 160, 150, TargetCollisionMap);
        if (c.aux) Place(AuxillaryTarget[3], 160, 150, TargetCollisionMap);
        DisplaySprites();
        EXPECT_EQ(Pixel(160, 150), c.shown);
        EXPECT_EQ(Pixel(20, 20), 0);
        EXPECT_EQ(std::memcmp(pc::VideoMemory(), ScrnBuf, 64000), 0) << "the frame is shown";
    }
}

// Level 5: a frog shows from its launch frame for 36 frames.
TEST_F(GameRules, FrogLivesThirtySixFrames) {
    StartLevel(5);
    FrameCount = 0;
    UpdateSprites();
    Sprite2D& f = NormalTarget[0];
    ASSERT_EQ(f.Active, 1);
    EXPECT_EQ(f.SpriteSpec1, 35);
    EXPECT_EQ(f.ColMap, TargetCollisionMap);
    EXPECT_EQ(f.StartPoint.X, 10);
    EXPECT_EQ(f.StartPoint.Y, 6);
    EXPECT_EQ(f.EndPoint.X, 310);
    EXPECT_EQ(f.EndPoint.Y, 70);
    const std::int32_t x = f.Pos.X, y = f.Pos.Y;
    for (int n = 1; n <= 35; ++n) {
        UpdateSprites();
        ASSERT_EQ(f.Active, 1) << n;
        ASSERT_EQ(f.SpriteSpec1, 35 - n);
        ASSERT_EQ(f.Pos.X, x);
        ASSERT_EQ(f.Pos.Y, y);
    }
    // Still there to be hit in its 36th frame, gone in the next.
    UpdateSprites();
    EXPECT_EQ(f.Active, 0);
}

// The place is drawn row first, then column, and clamped into the bounds:
// the picture stays on screen and the centre no lower than row 70.
TEST_F(GameRules, FrogPlacement) {
    StartLevel(5);
    Foresee rnd;
    int left = 0, right = 0, top = 0, bottom = 0;
    for (int n = 0; n < 3000; ++n) {
        for (auto& t : NormalTarget) t.Active = 0;
        FrameCount = static_cast<std::int8_t>(n % 2 == 0 ? 0 : -5);
        UpdateSprites();
        ASSERT_EQ(FrameCount, 15);
        const std::int32_t y = rnd.random(71);
        const std::int32_t x = rnd.random(320);
        ASSERT_EQ(NormalTarget[0].Pos.X, std::clamp(x, 10, 310)) << x;
        ASSERT_EQ(NormalTarget[0].Pos.Y, std::clamp(y, 6, 70)) << y;
        left += x < 10;
        right += x > 310;
        top += y < 6;
        bottom += y == 70;
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
    EXPECT_GT(top, 0);
    EXPECT_GT(bottom, 0);
}

// The clock ends level 5 at 16380 ticks, not one tick sooner.
TEST_F(GameRules, LevelFiveTimeLimit) {
    StartLevel(5);
    StartTime = pc::clock() - 16379;
    UpdateSprites();
    EXPECT_EQ(IsPlay, 1);
    StartTime = pc::clock() - 16380;
    UpdateSprites();
    EXPECT_EQ(IsPlay, 0);
}

// Ten arrows for a hit that leaves the score on a round hundred, paid in
// the next frame and once; none when a frame's hits jump over it.
TEST_F(GameRules, LevelFiveBonus) {
    StartLevel(5);
    FrameCount = 100;
    UpdateSprites();
    EXPECT_EQ(NumberOfArrows, 500) << "no bonus for the score 0 of the start";

    Score = 90;
    PlaceTarget(NormalTarget[0], 100, 40);
    NormalTarget[0].SpriteSpec1 = 20;
    Place(Arrow[0], 100, 45, ArrowCollisionMap);
    CheckCollision();
    EXPECT_EQ(Score, 100);
    EXPECT_EQ(IncFlag, 0);
    EXPECT_EQ(NumberOfArrows, 500);
    UpdateSprites();
    EXPECT_EQ(NumberOfArrows, 510);
    EXPECT_EQ(IncFlag, 1);
    UpdateSprites();
    EXPECT_EQ(NumberOfArrows, 510);

    Score = 90;
    PlaceTarget(NormalTarget[0], 100, 40);
    PlaceTarget(NormalTarget[1], 200, 40);
    NormalTarget[0].SpriteSpec1 = NormalTarget[1].SpriteSpec1 = 20;
    Place(Arrow[0], 100, 45, ArrowCollisionMap);
    Place(Arrow[1], 200, 45, ArrowCollisionMap);
    CheckCollision();
    EXPECT_EQ(Score, 110);
    for (int n = 0; n < 3; ++n) UpdateSprites();
    EXPECT_EQ(NumberOfArrows, 510);
    EXPECT_EQ(IncFlag, 0);
}

// One line per frame, the fields in their fixed order, no spaces.
TEST_F(GameRules, TraceLine) {
    StartLevel(3);
    host_->tracing = true;
    LevelFrame = 17;
    Score = 120;
    NumberOfArrows = 499;
    IsShot = 1;
    FrameCount = -3;
    Soruka.Pos.SetPoint(160, 150);
    Place(Arrow[0], 160, 145, ArrowCollisionMap);
    Place(NormalTarget[2], 308, 59, TargetCollisionMap);
    NormalTarget[2].VelocityX = -7;
    NormalTarget[2].VelocityY = -2;
    Place(AuxillaryTarget[0], 12, 10, TargetCollisionMap);
    AuxillaryTarget[0].SpriteSpec1 = 1;
    Explosion[1].Active = 1;
    Explosion[1].Pos.SetPoint(-4, 33);
    Explosion[1].SpriteSpec1 = 4;
    pc::sound(15000);
    TraceFrame();
    ASSERT_EQ(host_->lines.size(), 1u);
    const std::string expected =
        "{\"retrace\":" + std::to_string(pc::RetraceCount()) +
        ",\"frame\":17,\"Level\":3,\"Score\":120,\"NumberOfArrows\":499,\"IsPlay\":1,\"IsGame\":1,"
        "\"Shoot\":0,\"IsShot\":1,\"FrameCount\":-3,\"AuxFrameCount\":15,\"IsSound\":1,\"IncFlag\":1,"
        "\"Soruka\":[160,150],"
        "\"Arrow\":[[1,160,145],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0],[0,0,0]],"
        "\"NormalTarget\":[[0,0,0,0,0,0],[0,0,0,0,0,0],[1,308,59,-7,-2,0]],"
        "\"AuxillaryTarget\":[[1,12,10,0,0,1],[0,0,0,0,0,0],[0,0,0,0,0,0],[0,0,0,0,0,0]],"
        "\"Explosion\":[[0,0,0,0],[1,-4,33,4],[0,0,0,0]],\"tone\":15000}";
    EXPECT_EQ(host_->lines[0], expected);

    host_->tracing = false;
    TraceFrame();
    EXPECT_EQ(host_->lines.size(), 1u);
}

// A picture that cannot be loaded: text mode first, then the message.
TEST_F(GameRules, FailedPictureRestoresTextModeFirst) {
    const std::string broken = soruk_test::TempDir();
    WriteImages(broken, {{"EXPLODE.PCX", Fault::Missing}});
    std::filesystem::current_path(broken);
    host_->printModes = true;
    EXPECT_EXIT(
        {
            ::dup2(2, 1);
            StartLevel(1);
        },
        ::testing::ExitedWithCode(1), "^\\[mode 03\\]Error: Could not load the Explosion image\\.\n$");
    std::filesystem::remove_all(broken);
}

// ---- The reset the tests start from -----------------------------------------

// A level set up and played, then every value moved off its start: the reset
// puts each back to what the program started with.
TEST_F(GameRules, ResetPutsBackEveryValueTheProgramStartedWith) {
    // The pointers are the level's own by then; every number is moved by hand.
    StartLevel(5);
    Shoot = 1;
    for (int n = 0; n < 8; ++n) PlayFrame();
#define SORUK_MOVE_VALUE(Type, Name, Start) \
    MoveOff(Name, kAtStart.Name);           \
    ASSERT_NE(kAtStart.Name, Name) << #Name;
#define SORUK_SKIP_OBJECT(Type, Name, Extent)
    SORUK_GAME_STATE(SORUK_MOVE_VALUE, SORUK_SKIP_OBJECT)
#undef SORUK_MOVE_VALUE

    ResetGameState();
#define SORUK_EXPECT_START(Type, Name, Start) EXPECT_EQ(kAtStart.Name, Name) << #Name;
    SORUK_GAME_STATE(SORUK_EXPECT_START, SORUK_SKIP_OBJECT)
#undef SORUK_EXPECT_START
#undef SORUK_SKIP_OBJECT
}

// Every object of the game as its constructor leaves it, and every block the
// level took (the frame buffer, the maps, the pictures) given back.
TEST_F(GameRules, ResetRenewsTheObjectsAndReleasesWhatTheLevelTook) {
    for (const int level : {1, 3, 5}) {
        SCOPED_TRACE(level);
        TearDown();
        SetUp();
        StartLevel(static_cast<std::uint16_t>(level));
        Shoot = 1;
        for (int n = 0; n < 8; ++n) PlayFrame();
        Scor.ScrFlnm = "SORUK.SCR";
        // The pictures this level leaves empty are loaded by hand and a
        // sprite of each kind is put in play, so that every object is in use.
        for (PCXImage* image : {&PosTargetImage, &NegTargetImage, &StatusImage}) {
            if (image->Image == nullptr) {
                ASSERT_TRUE(image->LoadPCX("IMAGES\\STATUS.PCX", nullptr));
            }
        }
        for (Sprite2D* s : {&Soruka, &NormalTarget[2], &Arrow[9], &Explosion[9], &AuxillaryTarget[3]})
            Place(*s, 100, 40, TargetCollisionMap);
        ASSERT_GT(pc::LiveAllocations(), liveAtStart_);
#define SORUK_SKIP_VALUE(Type, Name, Start)
#define SORUK_EXPECT_USED(Type, Name, Extent) EXPECT_FALSE(AsBuilt(Name)) << #Name;
        SORUK_GAME_STATE(SORUK_SKIP_VALUE, SORUK_EXPECT_USED)
#undef SORUK_EXPECT_USED

        ResetGameState();
        EXPECT_EQ(pc::LiveAllocations(), liveAtStart_);
#define SORUK_EXPECT_BUILT(Type, Name, Extent) EXPECT_TRUE(AsBuilt(Name)) << #Name;
        SORUK_GAME_STATE(SORUK_SKIP_VALUE, SORUK_EXPECT_BUILT)
#undef SORUK_SKIP_VALUE
#undef SORUK_EXPECT_BUILT
    }
}
