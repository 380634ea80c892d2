// Golden traces: a few whole games, played headless with the game's own
// pictures, pinned by a hash of everything they show (the trace, the screens
// they shoot, the score file, the output). A change anywhere below the game
// that alters a single frame, draw or tone fails here, however the code moved.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/png.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using soruk_test::ReadFile;
using soruk_test::RunGame;
using soruk_test::RunResult;

namespace {

// FNV-1a, 64 bits: enough to tell any two traces apart in practice.
struct Hash {
    std::uint64_t value = 14695981039346656037ull;
    void Add(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t i = 0; i < size; ++i) value = (value ^ p[i]) * 1099511628211ull;
    }
    void Add(const std::string& s) { Add(s.data(), s.size()); }
};

// A pattern of play: sweeps left and right with a shot at each turn, and now
// and then the sound switched off and on again. Its numbers wander so that
// the archer does not stand in the same few columns.
std::string Sweeps(int count, int hold, int pause) {
    std::string s;
    for (int i = 0; i < count; ++i) {
        s += "down left\nwait " + std::to_string(hold + i % 7) + "\nup left\ntap space\n";
        s += "wait " + std::to_string(pause + i % 6) + "\n";
        s += "down right\nwait " + std::to_string(hold + 4 + i % 5) + "\nup right\ntap space\n";
        s += "wait " + std::to_string(1 + i % 4) + "\n";
        if (i % 23 == 11) s += "tap s\nwait 30\ntap s\n";
    }
    return s;
}

const char* const kAnyKey = "until getch\ntap space\n";
std::string Name(const std::string& text) {
    return "until getch\ntype " + text + "\ntap enter\n";
}
std::string Shot(int n) {
    return "shot golden-" + std::to_string(n) + ".png\n";
}

// Every level played for a while, with a screen shot mid-level, then passed
// with the equals key and its table signed.
std::string FiveLevelsPlayed() {
    std::string s = kAnyKey;
    for (int level = 1; level <= 5; ++level) {
        s += std::string(kAnyKey) + "until play\n" + Sweeps(25, 5, 2) + Shot(level) + Sweeps(15, 5, 2);
        s += "tap equals\nuntil getch\n" + Shot(10 + level) + "type P" + std::to_string(level) + "\ntap enter\n";
    }
    return s;
}

// Level 1 shot until its arrows run out, the last of them with the space key
// held; then the level's briefing again, and the end of the game.
std::string LevelOneToTheLastArrow() {
    return std::string(kAnyKey) + kAnyKey + "until play\n" + Sweeps(250, 3, 3) + Shot(1) +
           "down space\nuntil getch\nup space\n" + Shot(2) + kAnyKey + "until play\nwait 40\n" + Shot(3) + "tap esc\n";
}

// Levels 1 to 4 passed at once, then level 5 played with its frogs and its
// clock until the arrows run out; its briefing again, and the end.
std::string LevelFiveToTheLastArrow() {
    std::string s = kAnyKey;
    for (int level = 1; level <= 4; ++level) s += std::string(kAnyKey) + "until play\nwait 5\ntap equals\n" + Name("Q");
    s += std::string(kAnyKey) + "until play\n" + Sweeps(120, 5, 2) + Shot(1) + Sweeps(120, 5, 2);
    return s + "down space\nuntil getch\nup space\n" + Shot(2) + kAnyKey + "until play\nwait 10\ntap esc\n";
}

struct Pinned {
    int status;
    std::size_t frames;
    std::uint64_t trace;
    std::uint64_t screens;
    std::uint64_t scores;
};

struct Golden {
    const char* name;
    std::string (*script)();
    Pinned pinned;
};

Pinned Measure(const RunResult& r) {
    Pinned m{r.status, r.trace.size(), 0, 0, 0};
    Hash trace;
    for (const auto& line : r.trace) {
        trace.Add(line);
        trace.Add("\n");
    }
    trace.Add(r.out);
    m.trace = trace.value;
    std::vector<fs::path> shots;
    for (const auto& e : fs::directory_iterator(r.workdir))
        if (e.path().filename().string().starts_with("golden-")) shots.push_back(e.path());
    std::sort(shots.begin(), shots.end());
    EXPECT_FALSE(shots.empty());
    Hash screens;
    for (const auto& p : shots) {
        screens.Add(p.filename().string());
        // The pixels: the PNG's own bytes depend on the library.
        const auto rgb = soruk_test::PngPixels(p.string());
        EXPECT_EQ(320u * 200u * 3u, rgb.size()) << p;
        screens.Add(rgb.data(), rgb.size());
    }
    m.screens = screens.value;
    Hash scores;
    scores.Add(ReadFile(r.workdir + "/SORUK.SCR"));
    m.scores = scores.value;
    return m;
}

// The pictures the games are played with, beside the binary.
std::uint64_t PicturesHash() {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(fs::path(SORUK_BUILD_DIR) / "IMAGES")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    Hash h;
    for (const auto& p : files) {
        h.Add(p.filename().string());
        h.Add(ReadFile(p.string()));
    }
    return h.value;
}

constexpr std::uint64_t kPictures = 0x5837eef1416d57c6ull;

const Golden kGames[] = {
    {"FiveLevelsPlayed",
     FiveLevelsPlayed,
     {0, 5835, 0x03b103381f80e2ccull, 0xf2e72364144ad4e4ull, 0x151e0fe12ff42ea0ull}},
    {"LevelOneToTheLastArrow",
     LevelOneToTheLastArrow,
     {0, 6686, 0x29f967e7dbf8e6eaull, 0x7628c01812b84205ull, 0xcbf29ce484222325ull}},
    {"LevelFiveToTheLastArrow",
     LevelFiveToTheLastArrow,
     {0, 7311, 0x4248a6cf8accd9cfull, 0xc76ddab8a6edaf0full, 0x6642e44ae58ed0e5ull}},
};

std::string Hex(std::uint64_t v) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%016llxull", static_cast<unsigned long long>(v));
    return s;
}

}  // namespace

// The pins below hold for these pictures only: when the art is redrawn on
// purpose, the games' pins are measured again.
TEST(GoldenTrace, PicturesAreThoseThePinsWereTakenWith) {
    EXPECT_EQ(Hex(kPictures), Hex(PicturesHash())) << "the pictures in IMAGES changed: re-pin every golden game";
}

TEST(GoldenTrace, GamesPlayExactlyAsPinned) {
    for (const auto& game : kGames) {
        SCOPED_TRACE(game.name);
        const RunResult r = RunGame(game.script());
        const Pinned m = Measure(r);
        EXPECT_EQ(game.pinned.status, m.status) << r.err;
        EXPECT_EQ(game.pinned.frames, m.frames);
        EXPECT_EQ(Hex(game.pinned.trace), Hex(m.trace));
        EXPECT_EQ(Hex(game.pinned.screens), Hex(m.screens));
        EXPECT_EQ(Hex(game.pinned.scores), Hex(m.scores));
        if (::testing::Test::HasFailure())
            std::printf("measured: {%d, %zu, %s, %s, %s}\n", m.status, m.frames, Hex(m.trace).c_str(),
                        Hex(m.screens).c_str(), Hex(m.scores).c_str());
        std::error_code ec;
        fs::remove_all(r.workdir, ec);
    }
}

// The machine's state is one list read both ways: kept and put back at every
// poll in play, played again from a state kept frames before, or a frame run
// ahead at every poll, each game still comes out as pinned, its recording
// (whose checks hash the screen) byte for byte as without.
TEST(GoldenTrace, GamesPlayAsPinnedWithTheStateKeptPutBackOrRunAhead) {
    struct Way {
        const char* name;
        std::vector<std::string> env;
        std::vector<std::string> args;
    };
    const Way kWays[] = {
        {"kept and put back at each poll", {"SORUK_STATE_CHECK=0"}, {}},
        {"played again from the poll before", {"SORUK_STATE_CHECK=1"}, {}},
        {"played again from nine frames before", {"SORUK_STATE_CHECK=9"}, {}},
        {"a frame run ahead at each poll", {}, {"--runahead"}},
    };
    for (const auto& game : kGames) {
        SCOPED_TRACE(game.name);
        soruk_test::RunOptions plain;
        plain.extraArgs = {"--record", "keys.txt"};
        const RunResult ref = RunGame(game.script(), plain);
        const std::string keys = ReadFile(ref.workdir + "/keys.txt");
        EXPECT_NE(keys.find("check "), std::string::npos);
        for (const auto& way : kWays) {
            SCOPED_TRACE(way.name);
            soruk_test::RunOptions options;
            options.env = way.env;
            options.extraArgs = {"--record", "keys.txt"};
            options.extraArgs.insert(options.extraArgs.end(), way.args.begin(), way.args.end());
            const RunResult r = RunGame(game.script(), options);
            const Pinned m = Measure(r);
            EXPECT_EQ(game.pinned.status, m.status) << r.err;
            EXPECT_EQ(game.pinned.frames, m.frames);
            EXPECT_EQ(Hex(game.pinned.trace), Hex(m.trace));
            EXPECT_EQ(Hex(game.pinned.screens), Hex(m.screens));
            EXPECT_EQ(Hex(game.pinned.scores), Hex(m.scores));
            EXPECT_EQ(keys, ReadFile(r.workdir + "/keys.txt"));
            EXPECT_EQ(ref.err, r.err);
            std::error_code ec;
            fs::remove_all(r.workdir, ec);
        }
        std::error_code ec;
        fs::remove_all(ref.workdir, ec);
    }
}

// Other hosts replay the same games and compare with the native trace: with
// SORUK_GOLDEN_SCRIPTS=DIR the scripts are written there as NAME.txt.
TEST(GoldenTrace, ScriptsForOtherHosts) {
    const char* dir = std::getenv("SORUK_GOLDEN_SCRIPTS");
    if (dir == nullptr) GTEST_SKIP() << "SORUK_GOLDEN_SCRIPTS is not set";
    for (const auto& game : kGames) {
        std::ofstream out(fs::path(dir) / (std::string(game.name) + ".txt"), std::ios::binary);
        out << game.script();
        EXPECT_TRUE(out.good()) << game.name;
    }
}
