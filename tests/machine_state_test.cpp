// The machine's state in the test process: refused outside play with a
// reason, never half put back, and a state kept on one level put back on
// another, whose pictures go and the kept level's come again.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/state.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using namespace soruk_test;

namespace {

using State = std::vector<std::uint8_t>;

// Plays level 1 until its 60th poll in play, passes it with the equals key
// and signs "K"; passes level 2 at its 5th; on level 3 Esc at its 40th. The
// test looks on at each poll.
struct Keeper : FakeHost {
    int level = 1;
    int polls = 0;  // polls in play on this level
    std::function<void(Keeper&, host::Machine&)> look;
    int Poll(const host::Moment& m, const host::Screen& s, std::vector<std::uint8_t>& codes) override {
        if (m.atRetrace && m.gameKeyboard) {
            ++polls;
            if ((level == 1 && polls == 60) || (level == 2 && polls == 5)) codes = {0x0D, 0x8D};
            if (level == 3 && polls == 40) codes = {0x01, 0x81};
        } else if (polls > 0) {
            polls = 0;
            ++level;
        }
        return FakeHost::Poll(m, s, codes);
    }
    void Polled(const host::Moment& m, host::Machine& machine) override {
        if (m.gameKeyboard && look) look(*this, machine);
        if (!m.gameKeyboard) {
            const std::string why = machine.Unkeepable();
            State untouched{1, 2, 3};
            EXPECT_FALSE(why.empty());
            EXPECT_EQ(why, machine.Keep(untouched));
            EXPECT_EQ((State{1, 2, 3}), untouched);
            std::vector<pc::StatePart> parts{{"left over", 1}};
            EXPECT_EQ(why, pc::StateParts(parts));
            EXPECT_TRUE(parts.empty());
            outside = why;
        }
    }
    std::string outside;  // the reason given at the latest poll out of play
};

class MachineState : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir();
        old_ = fs::current_path();
        fs::create_directory_symlink(fs::path(SORUK_BINARY).parent_path() / "IMAGES", dir_ + "/IMAGES");
        fs::current_path(dir_);
        ResetGameState();
        auto h = std::make_unique<Keeper>();
        keeper_ = h.get();
        keeper_->answerGetch = true;
        keeper_->tracing = true;
        keeper_->Stroke("space");  // the intro
        keeper_->Stroke("space");  // level 1's briefing
        keeper_->Stroke("k");
        keeper_->Stroke("enter");
        keeper_->Stroke("space");  // level 2's, its name, level 3's
        keeper_->Stroke("enter");
        keeper_->Stroke("space");
        pc::PowerOn(std::move(h));
    }
    void TearDown() override {
        pc::PowerOff();
        ResetGameState();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    void PlayGame() {
        InitGame();
        Introduce();
        Play();
        EndGame();
    }
    std::string dir_;
    fs::path old_;
    Keeper* keeper_ = nullptr;
};

TEST_F(MachineState, AStateKeptOnLevelOnePutBackOnLevelThreePlaysLevelOneOnAsBefore) {
    State kept;
    std::size_t keptAt = 0;  // trace lines written when it was kept
    std::size_t putAt = 0;
    std::string lastFrame;
    keeper_->look = [&](Keeper& k, host::Machine& machine) {
        if (k.level == 1 && k.polls == 20) {
            ASSERT_EQ("", machine.Keep(kept));
            keptAt = k.lines.size();
        }
        // The poll of the frame the equals key ended.
        if (k.level == 1 && k.polls == 61) lastFrame = machine.Unkeepable();
        // Level 3 has pictures of its own, which go for level 1's.
        if (k.level == 3 && k.polls == 10 && putAt == 0) {
            ASSERT_EQ("", machine.PutBack(kept));
            putAt = k.lines.size();
            k.level = 1;  // and its keys from the 20th poll on: none until the 60th
            k.polls = 20;
        }
    };
    PlayGame();
    EXPECT_EQ("the level ends with this frame", lastFrame);
    EXPECT_FALSE(keeper_->outside.empty());
    const auto& lines = keeper_->lines;
    ASSERT_GT(keptAt, 0u);
    ASSERT_GT(putAt, keptAt);
    // Level 1 again from frame 21, retrace for retrace, to its equals key.
    ASSERT_GE(lines.size(), putAt + 40);
    EXPECT_EQ(1, TraceInt(lines[putAt], "Level"));
    for (std::size_t i = 0; i < 40; ++i) EXPECT_EQ(lines[keptAt + i], lines[putAt + i]) << i;
    EXPECT_EQ(nullptr, TargetCollisionMap);
    EXPECT_EQ(nullptr, NormalTargetImage.Image);
}

// A state this machine did not keep, cut short, or longer than kept, is
// refused, and the machine stands as it did, byte for byte, however far the
// put-back had gone.
TEST_F(MachineState, AStateNotKeptSoIsRefusedAndTheMachineStandsAsItWas) {
    int tried = 0;
    State earlier;
    keeper_->look = [&](Keeper& k, host::Machine& machine) {
        if (k.level == 1 && k.polls == 20) {
            ASSERT_EQ("", machine.Keep(earlier));
        }
        if (k.level != 1 || k.polls != 30) return;
        State before;
        ASSERT_EQ("", machine.Keep(before));
        ASSERT_FALSE(before == earlier);
        State cut(earlier.begin(), earlier.end() - 1);
        State longer = earlier;
        longer.push_back(0);
        State marked = earlier;
        marked[0] ^= 1;
        const State none;
        const struct {
            const char* name;
            const State& state;
        } kCases[] = {{"nothing", none}, {"cut", cut}, {"longer", longer}, {"marked", marked}};
        for (const auto& c : kCases) {
            SCOPED_TRACE(c.name);
            EXPECT_FALSE(machine.PutBack(c.state).empty());
            State after;
            ASSERT_EQ("", machine.Keep(after));
            EXPECT_TRUE(after == before);
            ++tried;
        }
    };
    PlayGame();
    EXPECT_EQ(4, tried);
}

// What a state holds, counted part by part by the list itself: the parts
// are the whole state, each named once, the two screens' bytes where they
// belong.
TEST_F(MachineState, TheStatesPartsAddUpToTheStateKept) {
    int looked = 0;
    keeper_->look = [&](Keeper& k, host::Machine& machine) {
        if (k.level != 1 || k.polls != 30) return;
        State kept;
        ASSERT_EQ("", machine.Keep(kept));
        std::vector<pc::StatePart> parts;
        ASSERT_EQ("", pc::StateParts(parts));
        std::size_t total = 0;
        std::map<std::string, std::size_t> named;
        for (const pc::StatePart& part : parts) {
            total += part.bytes;
            EXPECT_TRUE(named.emplace(part.name, part.bytes).second) << part.name;
        }
        EXPECT_EQ(kept.size(), total);
        EXPECT_EQ(64002u, named["the game: ScrnBuf"]);  // its two checks and the frame buffer
        EXPECT_GE(named["pc: the VGA (video memory, the DAC, the mode, the cursor)"], 64000u + 768u);
        EXPECT_EQ(768u, named["the game: GamePal"]);
        ++looked;
    };
    PlayGame();
    EXPECT_EQ(1, looked);
}

}  // namespace
