// The real game worked by a virtual gamepad alone: its recording, replayed
// headless, shows what the pad did as keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/run.h"

namespace {

// The real game, worked only by a virtual pad: through the intro and the
// briefing, moving with the stick and the D-pad, shooting, unplugged while
// holding right and plugged in again, ended with Back.
constexpr const char* kPad = R"(attach
until getch
press east
wait 2
release east
wait 5
until getch
press start
wait 2
release start
until play
wait 70
axis leftx 30000
wait 30
axis leftx 0
wait 5
press dpad-left
wait 20
release dpad-left
press south
wait 3
release south
wait 20
axis leftx 5000
wait 20
axis leftx 0
press dpad-right
wait 10
detach
wait 20
attach
wait 5
press south
wait 3
release south
wait 10
press back
wait 3
release back
)";

TEST(PadInTheGame, MovesAndShootsAndRecordsAsKeys) {
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/pad.txt") << kPad; }
    const std::string command = "cd '" + dir +
                                "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                                "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SORUK_TEST_PAD=pad.txt HOME='" +
                                dir + "' '" + SORUK_BINARY + "' --record rec.script >out.txt 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << soruk_test::ReadFile(dir + "/err.txt");
    const std::string recorded = soruk_test::ReadFile(dir + "/rec.script");

    // The keys, in order: "next" as Enter on the intro, Start on the briefing,
    // the stick (not where it rests inside the dead zone), the D-pad, the
    // shot, the right the unplugged pad let go of, the second pad's shot, Esc.
    std::istringstream lines(recorded);
    std::string keys;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("down ", 0) == 0 || line.rfind("up ", 0) == 0) keys += line + ";";
    EXPECT_EQ(keys,
              "down enter;up enter;down enter;up enter;down right;up right;down left;down space;up left;up space;"
              "down right;up right;down space;up space;down esc;up esc;")
        << recorded;
    EXPECT_NE(recorded.find("down right\nwait 10\nup right\n"), std::string::npos) << recorded;

    // Played back headless, the archer went right, then left, and two arrows flew.
    const auto game = soruk_test::RunGame(recorded);
    ASSERT_EQ(game.status, 0) << game.err;
    ASSERT_FALSE(game.trace.empty());
    const auto x = [](const std::string& line) {
        const auto at = line.find("\"Soruka\":[");
        return std::stol(line.substr(at + 10));
    };
    long most = 0, least = 1000;
    bool rightFirst = false;
    for (const std::string& line : game.trace) {
        most = std::max(most, x(line));
        least = std::min(least, x(line));
        rightFirst = rightFirst || (x(line) > 160 && least == 160);
    }
    EXPECT_GT(most, 160);
    EXPECT_TRUE(rightFirst);
    EXPECT_LT(x(game.trace.back()), most);
    EXPECT_EQ(soruk_test::TraceInt(game.trace.back(), "NumberOfArrows"), 498);
}

// A player with a pad alone: Guide opens the menu, the D-pad goes to KEYS and
// SHOOT, south asks for the button, north takes Shoot, Guide closes it; in
// play north then fires. The settings file keeps it, and the recording holds
// the PC's space and nothing of the menu's.
constexpr const char* kMenuPad = R"(attach
until play
wait 90
press guide
wait 2
release guide
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press south
wait 2
release south
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press dpad-down
wait 2
release dpad-down
wait 2
press south
wait 2
release south
wait 2
press north
wait 2
release north
wait 2
press guide
wait 2
release guide
wait 2
wait 30
press north
wait 3
release north
wait 10
press back
wait 3
release back
)";

TEST(PadInTheGame, OpensTheMenuRebindsAndClosesIt) {
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/pad.txt") << kMenuPad; }
    { std::ofstream(dir + "/in.script") << "until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 70\n"; }
    const std::string command = "cd '" + dir +
                                "' && env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "
                                "SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SORUK_TEST_PAD=pad.txt HOME='" +
                                dir + "' XDG_CONFIG_HOME='" + dir + "/config' '" + SORUK_BINARY +
                                "' --input in.script --record rec.script >out.txt 2>err.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/config/soruk/soruk.conf"), "pad.south = next\npad.north = space\n");
    const std::string recorded = soruk_test::ReadFile(dir + "/rec.script");
    std::istringstream lines(recorded);
    std::string keys;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("down ", 0) == 0 || line.rfind("up ", 0) == 0) keys += line + ";";
    EXPECT_EQ(keys, "down enter;up enter;down space;up space;down space;up space;down esc;up esc;") << recorded;
}

}  // namespace

// The pad alone enters a name: the level ended by a button bound to "=" (the
// testers' key), then up and down pick letters (from the one last used),
// south and right take them, west steps back, Start ends the name. It lands
// in the score file, and the recording holds ordinary keys that replay
// headless into the same game, its checks and all.
constexpr const char* kNamePad = R"(attach
until getch
press east
wait 2
release east
until getch
press start
wait 2
release start
until play
wait 70
press north
wait 2
release north
until getch
wait 30
press dpad-up
wait 2
release dpad-up
wait 5
press dpad-up
wait 2
release dpad-up
wait 5
press south
wait 2
release south
wait 5
press dpad-up
wait 2
release dpad-up
wait 5
press dpad-up
wait 2
release dpad-up
wait 5
press dpad-right
wait 2
release dpad-right
wait 5
press west
wait 2
release west
wait 5
press dpad-up
wait 2
release dpad-up
wait 5
press dpad-down
wait 2
release dpad-down
wait 5
press dpad-down
wait 2
release dpad-down
wait 5
press south
wait 2
release south
wait 5
press start
wait 2
release start
wait 5
until getch
press back
wait 2
release back
until play
wait 10
press back
wait 2
release back
)";

// On SDL's dummy video driver, and in a real window under Xvfb with a window
// manager, as a player with only a pad meets it.
class PadNames : public ::testing::TestWithParam<const char*> {};

TEST_P(PadNames, EntersANameThatLandsInTheScoreFile) {
    const bool window = std::string(GetParam()) == "jwm";
    if (window && std::system("command -v xvfb-run >/dev/null && command -v jwm >/dev/null") != 0)
        GTEST_SKIP() << "xvfb-run or jwm is not installed";
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/pad.txt") << kNamePad; }
    std::filesystem::create_directories(dir + "/config/soruk");
    { std::ofstream(dir + "/config/soruk/soruk.conf") << "pad.north = equals\n"; }
    // The game's run, in a script of its own, so that the window's case can hand it to xvfb-run.
    {
        std::ofstream(dir + "/run.sh")
            << "cd \"$1\"\n"
            // A real window's libraries (D-Bus) keep memory to the end: not the game's leaks.
            << (window ? "unset SDL_VIDEODRIVER\n"
                         "export ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"\n"
                         "jwm >wm.txt 2>&1 &\nsleep 1\n"
                       : "export SDL_VIDEODRIVER=dummy\n")
            << "export SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 SORUK_TEST_PAD=pad.txt\n"
               "export HOME=\"$1\" XDG_CONFIG_HOME=\"$1/config\" XDG_STATE_HOME=\"$1/state\"\n"
               // A game that stood still (paused, say) fails rather than hangs.
               "timeout 120 \"$2\" --record rec.script >out.txt 2>err.txt\n";
    }
    const std::string command = std::string(window ? "xvfb-run -a -s '-screen 0 1280x1024x24' " : "") + "sh '" + dir +
                                "/run.sh' '" + dir + "' '" + SORUK_BINARY + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << soruk_test::ReadFile(dir + "/err.txt");
    // A game in a window keeps its table in the player's data directory.
    EXPECT_FALSE(std::filesystem::exists(dir + "/SORUK.SCR"));
    const std::string scores = soruk_test::ReadFile(dir + "/.local/share/soruk/SORUK.SCR");
    ASSERT_GE(scores.size(), 242u) << soruk_test::ReadFile(dir + "/err.txt");
    // Level 1's table: the name as picked, B then A, nothing of the C taken back.
    const std::string table = scores.substr(0, 242);
    EXPECT_NE(table.find(std::string("BA\0", 3)), std::string::npos) << soruk_test::ReadFile(dir + "/rec.script");
    EXPECT_EQ(table.find("BC"), std::string::npos);
    const std::string recorded = soruk_test::ReadFile(dir + "/rec.script");
    EXPECT_NE(recorded.find("backspace"), std::string::npos) << recorded;
    const auto replayed = soruk_test::RunGame(recorded);
    EXPECT_EQ(replayed.status, 0) << replayed.out;
}
INSTANTIATE_TEST_SUITE_P(PadInTheGame, PadNames, ::testing::Values("dummy", "jwm"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(std::string(param.param) == "jwm" ? "RealWindow" : "DummyVideo");
                         });
