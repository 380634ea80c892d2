// Watching an entry's replay in a real window under Xvfb: the entry made by
// a headless game, played back by --watch, ends on REPLAY OVER over its
// last picture, which no key but Esc moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "host/sdl/overlay.h"
#include "tests/support/png.h"
#include "tests/support/run.h"

namespace {

bool Installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A game that passes level 1 with 3500, enters ANN, and stops in level 2.
constexpr const char* kEntry =
    "until getch\ntap space\nuntil getch\ntap space\nuntil play\nwait 5\ntap equals\nuntil getch\ntype ann\n"
    "tap enter\nuntil getch\ntap space\nuntil play\nwait 5\ntap esc\n";

// Runner scripts start with this: Tab held on the window $1 while the game
// runs, until two looks half a second apart are the same picture.
constexpr const char* kUntilStill = R"SH(until_still() {
  xdotool keydown Tab
  i=0
  while kill -0 $game 2>/dev/null && [ $i -lt 600 ]; do
    import -window "$1" look.png
    if [ -f last.png ] && compare -metric AE look.png last.png null: >/dev/null 2>&1; then break; fi
    mv look.png last.png
    sleep 0.5
    i=$((i+1))
  done
  xdotool keyup Tab
}
)SH";

// Runs inside xvfb-run: the entry headless, then its replay watched with Tab
// held until two looks half a second apart are the same picture.
constexpr const char* kRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The entry is kept in the player's data directory, where a window's game keeps it.
"$2" --headless --user-scores --input entry.script >headless.txt 2>&1
echo $? >headless-status.txt
cp .local/share/soruk/SORUK.SCR before.scr
"$2" --watch 1 1 2>err.txt &
game=$!
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
if [ -z "$w" ]; then echo "no window" >status.txt; kill -KILL $game; exit 0; fi
xdotool windowfocus --sync "$w"
until_still "$w"
sleep 0.5
import -window "$w" over.png
xdotool key space
sleep 0.5
import -window "$w" space.png
xdotool key Escape
# A game that does not end on Esc is ended here, and says so.
i=0
while kill -0 $game 2>/dev/null && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
if kill -0 $game 2>/dev/null; then echo "still running after Esc" >status.txt; kill -KILL $game; wait $game
else wait $game; echo $? >status.txt; fi
)SH";

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::uint32_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// The dots of the mark that are not as the window's font draws text in the
// middle of a 960 x 720 picture: the ink white, the box around it dark.
int WrongDots(const Picture& shot, const std::string& mark) {
    const host::TextImage text = host::RenderText(mark);
    const host::OverlayPlace at = host::MarkPlace(text, shot.width, shot.height);
    int wrong = 0;
    for (int y = 0; y < text.height; ++y)
        for (int x = 0; x < text.width; ++x) {
            const std::uint32_t p = shot.At(at.x + x * at.scale + at.scale / 2, at.y + y * at.scale + at.scale / 2);
            const bool ink = text.pixels[static_cast<std::size_t>(y) * text.width + x] == 0xFFFFFFFFu;
            const bool dark = (p >> 16 & 0xFF) <= 0x40 && (p >> 8 & 0xFF) <= 0x40 && (p & 0xFF) <= 0x40;
            wrong += ink ? p != 0xFFFFFFu : !dark;
        }
    return wrong;
}

TEST(SdlWatch, AReplayWatchedEndsOnItsLastPictureUntilEsc) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "compare"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/entry.script") << kEntry; }
    { std::ofstream(dir + "/runner.sh") << kUntilStill << kRunner; }
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' bash '" + dir + "/runner.sh' '" + dir + "' '" +
                                SORUK_BINARY + "' >'" + dir + "/xvfb.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << soruk_test::ReadFile(dir + "/xvfb.txt");
    ASSERT_EQ(soruk_test::ReadFile(dir + "/headless-status.txt"), "0\n") << soruk_test::ReadFile(dir + "/headless.txt");

    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/status.txt"), "0\n") << err;
    Picture over, space;
    ASSERT_TRUE(soruk_test::ReadPng(dir + "/over.png", over.width, over.height, over.rgb)) << err;
    ASSERT_EQ(over.width, 960);
    ASSERT_EQ(over.height, 720);
    EXPECT_EQ(WrongDots(over, "REPLAY OVER"), 0);
    // Space started nothing: the same picture, and the player's table as it was.
    ASSERT_TRUE(soruk_test::ReadPng(dir + "/space.png", space.width, space.height, space.rgb));
    EXPECT_TRUE(space.rgb == over.rgb);
    EXPECT_EQ(soruk_test::ReadFile(dir + "/.local/share/soruk/SORUK.SCR"), soruk_test::ReadFile(dir + "/before.scr"));
}

// Watch in the window's menu, under a window manager: in a game the menu
// asks first; the same program then plays the entry's replay to REPLAY OVER
// and, a moment later, stands at a new game's first picture, as a game
// started afresh does. The player's table is as it was.
constexpr const char* kMenuRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
jwm >wm.txt 2>&1 & wm=$!
sleep 1
"$2" --headless --user-scores --input entry.script >headless.txt 2>&1
echo $? >headless-status.txt
cp .local/share/soruk/SORUK.SCR before.scr
window() { timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1; }
# A game's first picture as a fresh start shows it.
"$2" 2>fresh.txt &
fresh=$!
w=$(window)
sleep 2
import -window "$w" fresh.png
kill -TERM $fresh; wait $fresh
printf 'until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 20\nshot play.png\n' >in.script
"$2" --input in.script 2>err.txt &
game=$!
w=$(window)
xdotool windowactivate --sync "$w"
i=0; while [ ! -f play.png ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i+1)); done
sleep 0.3
# TABLES, ANN's entry, Enter: the question; Down and Enter: yes.
xdotool key --delay 100 F1 Down Return Down Return
sleep 0.3
import -window "$w" ask.png
xdotool key --delay 100 Down Return
# The same process, started again on the replay, in a window of its own.
watching() { tr '\0' ' ' </proc/$game/cmdline 2>/dev/null | grep -q -- '--watch 1 1'; }
i=0; while ! watching && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done
if ! watching; then echo "not started again on the replay" >status.txt; kill -KILL $game; kill $wm; exit 0; fi
tr '\0' ' ' </proc/$game/cmdline >watch-cmdline.txt
v=$(window)
xdotool windowactivate --sync "$v"
until_still "$v"
import -window "$v" over.png
# And again, for the new game.
i=0; while watching && [ $i -lt 150 ]; do sleep 0.1; i=$((i+1)); done
if watching; then echo "not started again for a new game" >status.txt; kill -KILL $game; kill $wm; exit 0; fi
tr '\0' ' ' </proc/$game/cmdline >new-cmdline.txt
sleep 1
n=$(window)
sleep 2
import -window "$n" new.png
kill -TERM $game 2>/dev/null; wait $game; echo $? >status.txt
kill $wm
)SH";

TEST(SdlWatch, WatchInTheMenuAsksInAGameThenPlaysTheReplayAndEndsAtANewGame) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "compare", "jwm"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/entry.script") << kEntry; }
    { std::ofstream(dir + "/runner.sh") << kUntilStill << kMenuRunner; }
    const std::string command = "xvfb-run -a -s '-screen 0 1280x1024x24' bash '" + dir + "/runner.sh' '" + dir + "' '" +
                                SORUK_BINARY + "' >'" + dir + "/xvfb.txt' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << soruk_test::ReadFile(dir + "/xvfb.txt");
    ASSERT_EQ(soruk_test::ReadFile(dir + "/headless-status.txt"), "0\n") << soruk_test::ReadFile(dir + "/headless.txt");
    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/status.txt"), "0\n") << err;
    // The script the game was started with is not played again.
    const std::string binary = SORUK_BINARY;
    EXPECT_EQ(soruk_test::ReadFile(dir + "/watch-cmdline.txt"), binary + " --watch 1 1 ");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/new-cmdline.txt"), binary + " ");
    Picture ask, over, fresh, now;
    ASSERT_TRUE(soruk_test::ReadPng(dir + "/ask.png", ask.width, ask.height, ask.rgb)) << err;
    ASSERT_TRUE(soruk_test::ReadPng(dir + "/over.png", over.width, over.height, over.rgb)) << err;
    EXPECT_EQ(WrongDots(over, "REPLAY OVER"), 0);
    ASSERT_TRUE(soruk_test::ReadPng(dir + "/fresh.png", fresh.width, fresh.height, fresh.rgb));
    ASSERT_TRUE(soruk_test::ReadPng(dir + "/new.png", now.width, now.height, now.rgb)) << err;
    EXPECT_TRUE(now.rgb == fresh.rgb) << "not at a new game's first picture";
    EXPECT_FALSE(ask.rgb == fresh.rgb);
    EXPECT_EQ(soruk_test::ReadFile(dir + "/.local/share/soruk/SORUK.SCR"), soruk_test::ReadFile(dir + "/before.scr"));
}

}  // namespace
