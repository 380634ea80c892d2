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
xdotool keydown Tab
i=0
while kill -0 $game 2>/dev/null && [ $i -lt 600 ]; do
  import -window "$w" look.png
  if [ -f last.png ] && compare -metric AE look.png last.png null: >/dev/null 2>&1; then break; fi
  mv look.png last.png
  sleep 0.5
  i=$((i+1))
done
xdotool keyup Tab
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
    { std::ofstream(dir + "/runner.sh") << kRunner; }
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

}  // namespace
