// The real game run headless from input scripts: the intro, the briefings,
// the levels ended with the equals key, the tables and the score file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/readonly.h"
#include "tests/support/run.h"
#include "tests/support/score_file.h"

namespace fs = std::filesystem;
using namespace soruk_test;

namespace {

// Script pieces. Each picture screen waits for a key once it is fully shown.
std::string AnyKey() {
    return "until getch\ntap space\n";
}
std::string PassWithEquals() {
    return "until play\nwait 5\ntap equals\n";
}
std::string Name(const std::string& text) {
    return "until getch\n" + (text.empty() ? std::string() : "type " + text + "\n") + "tap enter\n";
}
std::string QuitLevel() {
    return "until play\nwait 5\ntap esc\n";
}

// Levels in the order the trace shows them starting (a frame numbered 1).
std::vector<long> LevelsStarted(const RunResult& r) {
    std::vector<long> levels;
    for (const auto& line : r.trace)
        if (TraceInt(line, "frame") == 1) levels.push_back(TraceInt(line, "Level"));
    return levels;
}

void WriteScoreFile(const std::string& dir, const std::string& bytes) {
    std::ofstream(dir + "/SORUK.SCR", std::ios::binary) << bytes;
}

// ---- The whole game -------------------------------------------------------

TEST(WholeGame, IntroFiveBriefingsFiveLevelsFiveTables) {
    std::string script = "# the intro picture\n" + AnyKey();
    const char* names[] = {"ALICE", "BOB", "CAROL", "DAVE", "EVE"};
    for (const char* n : names) script += AnyKey() + PassWithEquals() + Name(n);
    const RunResult r = RunGame(script);

    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ("", r.out);
    EXPECT_EQ((std::vector<long>{1, 2, 3, 4, 5}), LevelsStarted(r));
    for (const auto& line : r.trace) ASSERT_LE(TraceInt(line, "Level"), 5);
    // The equals key ends each level with 3500 points.
    EXPECT_EQ(3500, TraceInt(r.trace.back(), "Score"));
    std::string expect;
    for (std::uint16_t lvl = 1; lvl <= 5; ++lvl) expect += Record(lvl, {{names[lvl - 1], 3500}});
    EXPECT_EQ(expect, ReadFile(r.workdir + "/SORUK.SCR"));
}

// The first frame of level 1 waits for the retrace after the intro and the
// first briefing: fades of 151 loads (in and out of the credit lines, with
// three seconds between), 91 and 91 (the intro picture), 31 and 31 (the
// briefing), each load after a retrace of its own.
TEST(WholeGame, IntroAndBriefingLastExactlyTheirFades) {
    const RunResult r = RunGame(AnyKey() + AnyKey() + QuitLevel());
    ASSERT_EQ(0, r.status) << r.err;
    ASSERT_FALSE(r.trace.empty());
    std::uint64_t afterSleep = 151;  // the first retrace after the three seconds
    while (pc::RetraceStartNs(afterSleep) <= pc::RetraceStartNs(151) + 3'000'000'000) ++afterSleep;
    // The intro picture is fully shown at afterSleep + 150 + 90 and the key
    // comes at once; the briefing's key comes when its fade-in has ended.
    const std::uint64_t introKey = afterSleep + 150 + 91;
    const std::uint64_t briefKey = introKey + 91 + 31;
    const std::uint64_t firstFrame = briefKey + 31 + 1;
    EXPECT_EQ(362u, afterSleep);
    EXPECT_EQ(static_cast<long>(firstFrame), TraceInt(r.trace.front(), "retrace"));
}

// For a game in this process: presses and releases the equals key, frame
// after frame, while a level is played; types at every key wait.
struct Player : FakeHost {
    bool down = false;
    int Poll(const host::Moment& m, const host::Screen& s, std::vector<std::uint8_t>& codes) override {
        if (m.atRetrace && m.gameKeyboard) {
            codes.push_back(down ? 0x8D : 0x0D);
            down = !down;
        }
        return FakeHost::Poll(m, s, codes);
    }
    // The keys of the intro and the five levels, their names "P1" to "P5".
    void WholeGame() {
        Stroke("space");  // the intro
        for (int lvl = 1; lvl <= 5; ++lvl) {
            Stroke("space");  // the briefing
            Type("P" + std::to_string(lvl));
            Stroke("enter");
        }
    }
};

// The same game in this process, to see the machine as the program leaves it.
TEST(WholeGame, EndsInTextModeWithEverythingReleased) {
    const std::string dir = TempDir();
    const fs::path old = fs::current_path();
    fs::create_directory_symlink(fs::path(SORUK_BINARY).parent_path() / "IMAGES", dir + "/IMAGES");
    fs::current_path(dir);
    auto h = std::make_unique<Player>();
    Player* player = h.get();
    player->answerGetch = true;
    pc::PowerOn(std::move(h));
    ResetGameState();
    player->WholeGame();

    InitGame();
    Introduce();
    Play();
    EndGame();

    EXPECT_EQ(0x03, pc::VideoMode());
    EXPECT_EQ(6, Level);
    EXPECT_EQ(nullptr, ScrnBuf);
    EXPECT_EQ(nullptr, TargetCollisionMap);
    EXPECT_EQ(nullptr, NormalTargetImage.Image);
    EXPECT_EQ(0, player->starved);
    EXPECT_TRUE(player->strokes.empty());
    std::string expect;
    for (std::uint16_t lvl = 1; lvl <= 5; ++lvl) expect += Record(lvl, {{"P" + std::to_string(lvl), 3500}});
    EXPECT_EQ(expect, ReadFile("SORUK.SCR"));

    pc::PowerOff();
    ResetGameState();
    fs::current_path(old);
    fs::remove_all(dir);
}

// A number of the game moved off wherever it stands; a pointer is left alone.
template <typename T>
void MoveOff(T& value) {
    if constexpr (std::is_integral_v<T>) value = static_cast<T>(value + 3);
}

// The tests in this process start from ResetGameState(): after it the same
// keys play the same game, frame for frame, whatever the game before it
// left, here the numbers moved off and then a whole game.
TEST(WholeGame, AfterTheResetTheSameKeysPlayTheSameGame) {
    const std::string dir = TempDir();
    const fs::path old = fs::current_path();
    fs::create_directory_symlink(fs::path(SORUK_BINARY).parent_path() / "IMAGES", dir + "/IMAGES");
    fs::current_path(dir);
    std::vector<std::string> trace[2];
    std::string scores[2];
    for (int game = 0; game < 2; ++game) {
        auto h = std::make_unique<Player>();
        Player* player = h.get();
        player->answerGetch = true;
        player->tracing = true;
        if (game == 0) {
#define SORUK_MOVE_VALUE(Type, Name, Start) MoveOff(Name);
#define SORUK_SKIP_OBJECT(Type, Name, Extent)
            SORUK_GAME_STATE(SORUK_MOVE_VALUE, SORUK_SKIP_OBJECT)
#undef SORUK_MOVE_VALUE
#undef SORUK_SKIP_OBJECT
        }
        ResetGameState();
        pc::PowerOn(std::move(h));
        player->WholeGame();
        InitGame();
        Introduce();
        Play();
        EndGame();
        trace[game] = player->lines;
        scores[game] = ReadFile("SORUK.SCR");
        fs::remove("SORUK.SCR");
        pc::PowerOff();
    }
    ResetGameState();
    ASSERT_FALSE(trace[0].empty());
    EXPECT_EQ(trace[0], trace[1]);
    EXPECT_EQ(scores[0], scores[1]);
    fs::current_path(old);
    fs::remove_all(dir);
}

// ---- Levels not passed, Esc, and what the file already holds ---------------

TEST(WholeGame, LevelNotPassedIsBriefedAgainWithoutATable) {
    // Space held for the whole level: the 500 arrows go without reaching
    // the pass mark, and the level's own briefing comes next.
    std::string script = AnyKey() + AnyKey() + "until play\ndown space\nuntil getch\nup space\nshot again.png\n";
    script += "tap space\n" + PassWithEquals() + Name("LATE") + AnyKey() + QuitLevel();
    const RunResult r = RunGame(script);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<long>{1, 1, 2}), LevelsStarted(r));
    // The first try ended with its arrows gone and too few points.
    long firstTryScore = -1;
    for (std::size_t i = 1; i < r.trace.size(); ++i)
        if (TraceInt(r.trace[i], "frame") == 1) {
            firstTryScore = TraceInt(r.trace[i - 1], "Score");
            EXPECT_EQ(0, TraceInt(r.trace[i - 1], "NumberOfArrows"));
            EXPECT_EQ(500, TraceInt(r.trace[i], "NumberOfArrows"));
            break;
        }
    EXPECT_GE(firstTryScore, 0);
    EXPECT_LT(firstTryScore, 3000);
    // Only the passed try is in the file; the quit level 2 left nothing.
    EXPECT_EQ(Record(1, {{"LATE", 3500}}), ReadFile(r.workdir + "/SORUK.SCR"));
}

TEST(WholeGame, EscWithThePassMarkReachedStillOffersTheTable) {
    // Equals and Esc read in the same frame: 3500 points and the game ends.
    const RunResult r = RunGame(
        AnyKey() + AnyKey() + "until play\nwait 5\ndown equals\ndown esc\nwait 1\nup esc\nup equals\n" + Name("QUIT"));
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<long>{1}), LevelsStarted(r));
    EXPECT_EQ(0, TraceInt(r.trace.back(), "IsGame"));
    EXPECT_EQ(Record(1, {{"QUIT", 3500}}), ReadFile(r.workdir + "/SORUK.SCR"));
}

TEST(WholeGame, KnownLevelsRewrittenInPlaceNewLevelAppended) {
    const std::string dir = TempDir();
    RunOptions o;
    o.workdir = dir;
    // First game: levels 1 and 2, quit in 3.
    RunResult r = RunGame(AnyKey() + AnyKey() + PassWithEquals() + Name("ANN") + AnyKey() + PassWithEquals() +
                              Name("BEN") + AnyKey() + QuitLevel(),
                          o);
    ASSERT_EQ(0, r.status) << r.err;
    const std::string first = Record(1, {{"ANN", 3500}}) + Record(2, {{"BEN", 3500}});
    ASSERT_EQ(first, ReadFile(dir + "/SORUK.SCR"));
    // Second game: the same scores again go above the old ones, in place;
    // level 3 is new and goes at offset 484.
    r = RunGame(AnyKey() + AnyKey() + PassWithEquals() + Name("CID") + AnyKey() + PassWithEquals() + Name("DOT") +
                    AnyKey() + PassWithEquals() + Name("EMU") + AnyKey() + QuitLevel(),
                o);
    ASSERT_EQ(0, r.status) << r.err;
    const std::string file = ReadFile(dir + "/SORUK.SCR");
    ASSERT_EQ(3 * kRecordBytes, file.size());
    EXPECT_EQ(Record(1, {{"CID", 3500}, {"ANN", 3500}}), file.substr(0, kRecordBytes));
    EXPECT_EQ(Record(2, {{"DOT", 3500}, {"BEN", 3500}}), file.substr(242, kRecordBytes)) << "rewritten at 242";
    EXPECT_EQ(Record(3, {{"EMU", 3500}}), file.substr(484, kRecordBytes)) << "appended at 484";
    fs::remove_all(dir);
}

TEST(WholeGame, FullTableRefusesTheScoreAndTheGameGoesOn) {
    const std::string dir = TempDir();
    std::vector<Entry> full;
    for (int i = 0; i < 10; ++i) full.push_back({"TOP" + std::to_string(i), 4000 - i});
    const std::string bytes = Record(1, full);
    WriteScoreFile(dir, bytes);
    RunOptions o;
    o.workdir = dir;
    // No table after level 1: the next key wait is the second briefing.
    const RunResult r = RunGame(AnyKey() + AnyKey() + PassWithEquals() + AnyKey() + QuitLevel(), o);
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ((std::vector<long>{1, 2}), LevelsStarted(r));
    EXPECT_EQ(bytes, ReadFile(dir + "/SORUK.SCR")) << "written back unchanged";
    fs::remove_all(dir);
}

TEST(WholeGame, NameEntryEndToEnd) {
    // Backspace takes back a character; Enter first leaves the name empty.
    const RunResult r =
        RunGame(AnyKey() + AnyKey() + PassWithEquals() + "until getch\ntype ab\ntap backspace\ntype c\ntap enter\n" +
                AnyKey() + PassWithEquals() + Name("") + AnyKey() + QuitLevel());
    ASSERT_EQ(0, r.status) << r.err;
    EXPECT_EQ(Record(1, {{"AC", 3500}}) + Record(2, {{"", 3500}}), ReadFile(r.workdir + "/SORUK.SCR"));
}

// ---- A score file that cannot be written ----------------------------------

// Passing level 1 with no table shown: had a table come up, the space meant
// for the second briefing would be typed into it and the script would end
// with the game still waiting for a key.
std::string PassWithoutTable() {
    return AnyKey() + AnyKey() + PassWithEquals() + AnyKey() + QuitLevel();
}

TEST(WholeGame, ReadOnlyScoreFileLeavesTheGameRunning) {
    const std::string dir = TempDir();
    const std::string bytes = Record(1, {{"ANN", 3500}}) + Record(2, {{"BEN", 3500}});
    WriteScoreFile(dir, bytes);
    {
        ReadOnly guard(dir + "/SORUK.SCR");
        if (!guard.ok()) GTEST_SKIP() << "cannot make a file read-only here";
        RunOptions o;
        o.workdir = dir;
        // Two levels passed, neither with a table.
        const RunResult r =
            RunGame(AnyKey() + AnyKey() + PassWithEquals() + AnyKey() + PassWithEquals() + AnyKey() + QuitLevel(), o);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ((std::vector<long>{1, 2, 3}), LevelsStarted(r));
        EXPECT_EQ(bytes, ReadFile(dir + "/SORUK.SCR"));
        // The player hears why no table came, once.
        const std::string said = "soruk: SORUK.SCR cannot be written (";
        const std::size_t at = r.err.find(said);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << r.err;
    }
    fs::remove_all(dir);
}

TEST(WholeGame, UnwritableCurrentDirectoryLeavesTheGameRunning) {
    const std::string dir = TempDir();
    // The runner's own files exist before the directory is closed.
    for (const char* f : {"input.script", "trace.jsonl", "stdout.txt", "stderr.txt"})
        std::ofstream(dir + "/" + f) << "";
    {
        ReadOnly guard(dir);
        if (!guard.ok()) GTEST_SKIP() << "cannot make a directory read-only here";
        RunOptions o;
        o.workdir = dir;
        const RunResult r = RunGame(PassWithoutTable(), o);
        EXPECT_EQ(0, r.status) << r.err;
        EXPECT_EQ((std::vector<long>{1, 2}), LevelsStarted(r));
        EXPECT_FALSE(fs::exists(dir + "/SORUK.SCR"));
    }
    fs::remove_all(dir);
}

// ---- Missing pictures -----------------------------------------------------

TEST(WholeGame, MissingIntroOrBriefingPictureIsFatal) {
    struct Case {
        const char* missing;
        std::string script;
        std::vector<long> levels;
        const char* out;
    };
    const Case cases[] = {
        {"INTRO.PCX", "wait 1\n", {}, "Error: Unable to load IMAGES\\INTRO.PCX\n"},
        {"BRIEF3.PCX",
         AnyKey() + AnyKey() + PassWithEquals() + Name("A") + AnyKey() + PassWithEquals() + Name("B") + "wait 1\n",
         {1, 2},
         "Error: Cannot load the briefing file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        // IMAGES in the current directory is found first: a copy without one file.
        const std::string dir = TempDir();
        fs::copy(fs::path(SORUK_BINARY).parent_path() / "IMAGES", dir + "/IMAGES");
        fs::remove(dir + "/IMAGES/" + c.missing);
        RunOptions o;
        o.workdir = dir;
        const RunResult r = RunGame(c.script, o);
        EXPECT_EQ(1, r.status) << r.err;
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.levels, LevelsStarted(r));
        fs::remove_all(dir);
    }
}

}  // namespace

namespace {

// Space held through the end of a briefing, as an arcade player shoots: its
// repeats fill the keyboard buffer while the system reads the keys, and the
// name entry at the level's end must not take them for the name. The name
// is what was typed there, and the Enter that ends it is not left for the
// next briefing.
TEST(WholeGame, KeysHeldBeforeTheNameEntryAreNoPartOfTheName) {
    std::string held = "until getch\n";
    for (int i = 0; i < 100; ++i) held += "down space\nwait 3\n";
    held += "up space\n";
    RunOptions o;
    o.workdir = TempDir();
    const RunResult r =
        RunGame(AnyKey() + held + "until play\nwait 100\ntap equals\n" + Name("bob") + AnyKey() + QuitLevel(), o);
    EXPECT_EQ(0, r.status) << r.err;
    EXPECT_EQ(Record(1, {{"BOB", 3500}}), ReadFile(o.workdir + "/SORUK.SCR"));
    EXPECT_EQ((std::vector<long>{1, 2}), LevelsStarted(r)) << "the second briefing waited for its own key";
}

}  // namespace
