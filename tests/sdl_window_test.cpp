// The real game in a real window under Xvfb: a script played with real
// pacing, the window's picture seen by the X server, F12 and F10 from
// outside, and a recording that replays headless into the very same game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

bool Installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs runner (a shell script) under its own Xvfb with the folder, the game
// and args as its arguments; what xvfb-run and the script said is in
// DIR/xvfb.txt. True if the script ended with 0.
bool RunUnderXvfb(const std::string& dir, const char* runner, const std::vector<std::string>& args = {}) {
    { std::ofstream(dir + "/runner.sh") << runner; }
    std::string command =
        "xvfb-run -a -s '-screen 0 1280x1024x24' bash '" + dir + "/runner.sh' '" + dir + "' '" + SORUK_BINARY + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    return std::system((command + " >'" + dir + "/xvfb.txt' 2>&1").c_str()) == 0;
}

struct Rgb {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint32_t At(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return std::uint32_t(pixels[i]) << 16 | std::uint32_t(pixels[i + 1]) << 8 | pixels[i + 2];
    }
};

bool ReadPng(const std::string& path, Rgb& out) {
    return soruk_test::ReadPng(path, out.width, out.height, out.pixels);
}

constexpr const char* kScript = R"(# leave the intro, the briefing, play a moment, Esc
until getch
shot intro.png
wait 210
tap enter
until getch
tap space
until play
wait 70
down left
wait 20
up left
tap space
wait 10
tap s
wait 10
tap esc
)";

// Runs inside xvfb-run: the game in the background, then the X side. The
// player's desktop names its own pictures and videos folders.
constexpr const char* kRunner = R"(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1/home"
mkdir -p config home
printf '# made by the desktop\nXDG_PICTURES_DIR="$HOME/Bilder"\nXDG_VIDEOS_DIR="$HOME/Filme"\n' >config/user-dirs.dirs
# Under the sanitizers: the X and GL libraries keep blocks to the end (the
# game's own memory is leak-checked by the tests on the dummy drivers).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
"$2" --input in.script --record rec.script --stats >out.txt 2>err.txt &
game=$!
# The script's shot says the intro is up and waiting for a key.
i=0
while [ ! -f intro.png ] && kill -0 $game 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
if [ -n "$w" ]; then
  import -window "$w" window.png
  xdotool windowfocus --sync "$w"
  xdotool key F12
  # A capture of a second or so; the game's end completes it if F10 comes late.
  xdotool key F10
  sleep 1
  xdotool key F10
  # The last half minute, saved after the fact (here: the game so far); a
  # second F9 while it is made is said, not started.
  xdotool key F9
  xdotool key F9
fi
wait $game
echo $? >status.txt
)";

TEST(SdlWindow, GamePlaysInARealWindow) {
    for (const char* tool : {"xvfb-run", "xdotool", "import"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/in.script") << kScript; }
    ASSERT_TRUE(RunUnderXvfb(dir, kRunner)) << soruk_test::ReadFile(dir + "/xvfb.txt");

    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/status.txt"), "0\n") << err;
    EXPECT_NE(err.find("frames presented"), std::string::npos) << err;

    // The game's own files went to the player's folders, none where it was started.
    const std::string pictures = dir + "/home/Bilder/SORUK", videos = dir + "/home/Filme/SORUK";
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name.rfind("soruk-", 0) != 0 && name != "SORUK.SCR" && name != "replays") << name << " is here";
    }
    EXPECT_FALSE(fs::exists(dir + "/home/Pictures"));

    // F12, pressed from outside while the intro waited, saved what the script's shot saved.
    Rgb intro, f12, window;
    ASSERT_TRUE(ReadPng(dir + "/intro.png", intro));
    ASSERT_TRUE(ReadPng(pictures + "/soruk-0001.png", f12)) << err;
    EXPECT_NE(err.find("saved " + pictures + "/soruk-0001.png"), std::string::npos) << err;
    EXPECT_EQ(f12.width, 320);
    EXPECT_EQ(f12.height, 200);
    EXPECT_EQ(f12.pixels, intro.pixels);

    // The X server's picture of the window: 960 x 720, and wherever the intro
    // is flat around a pixel, the window shows that pixel's colour exactly.
    ASSERT_TRUE(ReadPng(dir + "/window.png", window));
    ASSERT_EQ(window.width, 960);
    ASSERT_EQ(window.height, 720);
    int flat = 0, same = 0;
    for (int sy = 1; sy < 199; sy += 3)
        for (int sx = 1; sx < 319; sx += 3) {
            bool uniform = true;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) uniform = uniform && intro.At(sx + dx, sy + dy) == intro.At(sx, sy);
            if (!uniform) continue;
            ++flat;
            same += window.At(sx * 3 + 1, static_cast<int>((sy + 0.5) * 3.6)) == intro.At(sx, sy);
        }
    ASSERT_GT(flat, 100);
    EXPECT_EQ(same, flat);

    // F10 captured from the intro on: every period a frame at the VGA's rate,
    // with the sound beside; the key itself never reached the game.
    EXPECT_NE(err.find("saved " + videos + "/soruk-0001.mp4"), std::string::npos) << err;
    const std::string probe = dir + "/probe.txt";
    ASSERT_EQ(0,
              std::system(("ffprobe -v error -count_frames -show_entries stream=codec_name,r_frame_rate,nb_read_frames "
                           "-of default=nw=1 '" +
                           videos + "/soruk-0001.mp4' >'" + probe + "' 2>&1")
                              .c_str()));
    const std::string streams = soruk_test::ReadFile(probe);
    EXPECT_NE(streams.find("codec_name=h264\nr_frame_rate=125875/1796\nnb_read_frames="), std::string::npos) << streams;
    EXPECT_NE(streams.find("codec_name=aac"), std::string::npos) << streams;
    const auto at = streams.find("nb_read_frames=");
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(std::stol(streams.substr(at + 15)), 35) << streams;

    // F9's clip: every period from power-on to the key, at the VGA's rate,
    // made after the fact from the keys; the same frames as a capture of the
    // recording made headless to that retrace.
    EXPECT_NE(err.find("saved " + videos + "/soruk-clip-0001.mp4"), std::string::npos) << err;
    EXPECT_NE(err.find("a clip is still being made (" + videos + "/soruk-clip-0001.mp4)"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(videos + "/soruk-clip-0002.mp4"));
    const auto frames = [&](const std::string& video) {
        const std::string out = dir + "/frames.txt";
        std::system(
            ("ffprobe -v error -count_frames -select_streams v -show_entries stream=r_frame_rate,nb_read_frames "
             "-of csv=p=0 '" +
             video + "' >'" + out + "' 2>&1")
                .c_str());
        return soruk_test::ReadFile(out);
    };
    const std::string clip = frames(videos + "/soruk-clip-0001.mp4");
    ASSERT_EQ(clip.rfind("125875/1796,", 0), 0u) << clip;
    const long clipFrames = std::stol(clip.substr(12));
    EXPECT_GT(clipFrames, 35);
    ASSERT_EQ(0, std::system(("cd '" + dir + "' && '" + SORUK_BINARY +
                              "' --headless --input rec.script --capture again.mp4 --max-retraces " +
                              std::to_string(clipFrames - 1) + " 2>/dev/null; test -s again.mp4")
                                 .c_str()));
    EXPECT_EQ(frames(dir + "/again.mp4"), clip);
    for (const long k : {clipFrames / 2, clipFrames - 1}) {
        const auto frame = [&](const std::string& video) {
            const std::string out = dir + "/frame.rgb";
            std::system(("ffmpeg -v error -y -i '" + video + "' -vf 'select=eq(n\\," + std::to_string(k) +
                         ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + out + "'")
                            .c_str());
            return soruk_test::ReadFile(out);
        };
        const std::string a = frame(videos + "/soruk-clip-0001.mp4"), b = frame(dir + "/again.mp4");
        ASSERT_EQ(a.size(), b.size()) << k;
        ASSERT_FALSE(a.empty()) << k;
        std::size_t off = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            off += std::abs(int(static_cast<unsigned char>(a[i])) - int(static_cast<unsigned char>(b[i]))) > 24;
        EXPECT_LT(double(off) / double(a.size()), 0.002) << "frame " << k;
    }

    // The recording, checks and all, replays headless into the same game as the script.
    const std::string recorded = soruk_test::ReadFile(dir + "/rec.script");
    ASSERT_NE(recorded.find("down esc"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("check 70 "), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("f10"), std::string::npos) << recorded;
    const auto scripted = soruk_test::RunGame(kScript);
    const auto replayed = soruk_test::RunGame(recorded);
    EXPECT_EQ(scripted.status, 0);
    EXPECT_EQ(replayed.status, 0);
    ASSERT_FALSE(scripted.trace.empty());
    EXPECT_EQ(replayed.trace, scripted.trace) << recorded;
}

// Fullscreen on a bare X server, where no window manager grants it, and
// under a small standard one: once by Alt+Enter and back, once from
// --fullscreen and back.
constexpr const char* kFullscreenRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# A window manager, if one is named: up long before the first Alt+Enter.
if [ -n "$3" ]; then HOME="$1" "$3" >wm.txt 2>&1 & wm=$!; fi
printf 'until getch\nshot intro.png\n' >in.script
# usage: settle WINDOW WIDTHxHEIGHT: until the window has that size, and a little more for the picture
settle() {
  i=0
  while [ "$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p')" != "$2" ] && [ $i -lt 100 ]; do
    sleep 0.05; i=$((i+1))
  done
  sleep 0.5
}
for run in toggled started; do
  rm -f intro.png
  start=""
  if [ $run = started ]; then start=--fullscreen; fi
  "$2" --input in.script $start 2>>err.txt &
  game=$!
  i=0
  while [ ! -f intro.png ] && kill -0 $game 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
  w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
  xdotool windowfocus --sync "$w"
  if [ $run = toggled ]; then
    settle "$w" 960x720; import -window "$w" $run-before.png
    xdotool key alt+Return
  fi
  settle "$w" 1280x1024; import -window root $run-full.png
  xdotool key alt+Return
  settle "$w" 960x720; import -window "$w" $run-after.png
  xdotool getwindowgeometry "$w" >>geometry.txt
  kill -TERM $game
  wait $game
  echo $? >>status.txt
done
if [ -n "$3" ]; then kill $wm; fi
)SH";

class Fullscreen : public ::testing::TestWithParam<const char*> {};

TEST_P(Fullscreen, ShowsTheWholePictureAndComesBack) {
    const std::string wm = GetParam();
    for (const char* tool : {"xvfb-run", "xdotool", "import"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    if (!wm.empty() && !Installed(wm.c_str())) GTEST_SKIP() << wm << " is not installed";
    const std::string dir = soruk_test::TempDir();
    ASSERT_TRUE(RunUnderXvfb(dir, kFullscreenRunner, {wm})) << soruk_test::ReadFile(dir + "/xvfb.txt");
    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/status.txt"), "0\n0\n") << err;

    Rgb intro;
    ASSERT_TRUE(ReadPng(dir + "/intro.png", intro));
    Rgb before;
    ASSERT_TRUE(ReadPng(dir + "/toggled-before.png", before));
    for (const char* run : {"toggled", "started"}) {
        // The whole screen, the picture 1280 x 960 in the middle of it:
        // black bars of 32 rows above and below, every flat pixel exact.
        Rgb full, after;
        ASSERT_TRUE(ReadPng(dir + "/" + run + "-full.png", full)) << run;
        ASSERT_EQ(full.width, 1280);
        ASSERT_EQ(full.height, 1024);
        for (int x = 0; x < 1280; x += 11) {
            EXPECT_EQ(full.At(x, 5), 0u) << run;
            EXPECT_EQ(full.At(x, 1020), 0u) << run;
        }
        int flat = 0, same = 0;
        for (int sy = 1; sy < 199; sy += 3)
            for (int sx = 1; sx < 319; sx += 3) {
                bool uniform = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        uniform = uniform && intro.At(sx + dx, sy + dy) == intro.At(sx, sy);
                if (!uniform) continue;
                ++flat;
                same += full.At(sx * 4 + 2, 32 + static_cast<int>((sy + 0.5) * 4.8)) == intro.At(sx, sy);
            }
        ASSERT_GT(flat, 100);
        EXPECT_EQ(same, flat) << run;
        // Back in a window: its size and its picture as before.
        ASSERT_TRUE(ReadPng(dir + "/" + run + "-after.png", after)) << run;
        EXPECT_EQ(after.width, 960) << run;
        EXPECT_EQ(after.height, 720) << run;
        EXPECT_TRUE(after.pixels == before.pixels) << run;
    }
}

INSTANTIATE_TEST_SUITE_P(SdlWindow, Fullscreen, ::testing::Values("", "jwm"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(*param.param ? param.param : "NoWindowManager");
                         });

// The window as a player meets it under a window manager: Tab held hurries
// the intro, Pause and another window's focus stop the picture, a resized
// window comes back at its size with the game's icon and class.
constexpr const char* kPlayerRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
jwm >wm.txt 2>&1 & wm=$!
sleep 1
printf 'until getch\nshot intro.png\ntap enter\nuntil getch\ntap space\nuntil play\nwait 70\nshot play.png\n' >in.script
waitfor() { i=0; while [ ! -f "$1" ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i+1)); done; }
pair() { import -window "$w" "$1-1.png"; sleep 0.4; import -window "$w" "$1-2.png"; }
start=$(date +%s%N)
"$2" --input in.script 2>err.txt &
game=$!
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
xdotool windowactivate --sync "$w"
xdotool keydown Tab
waitfor intro.png
echo $(( ($(date +%s%N) - start) / 1000000 )) >fast-ms.txt
xdotool keyup Tab
waitfor play.png
sleep 0.5
pair moving
xdotool key Pause; sleep 0.4; pair paused
xdotool key Pause; sleep 0.4; pair going
xlogo & other=$!
o=$(timeout 10 xdotool search --sync --onlyvisible --class xlogo | head -n 1)
xdotool windowactivate --sync "$o"; sleep 0.4; pair unfocused
xdotool windowactivate --sync "$w"; sleep 0.4; pair focused
kill $other
xdotool windowsize "$w" 800 600; sleep 0.5
kill -TERM $game; wait $game; echo $? >status.txt
"$2" 2>>err.txt &
game=$!
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
sleep 0.5
xdotool getwindowgeometry "$w" >geometry.txt
xprop -id "$w" WM_CLASS >class.txt
xprop -id "$w" _NET_WM_ICON | head -n 1 >icon.txt
kill -TERM $game; wait $game
kill $wm
)SH";

bool SamePicture(const std::string& a, const std::string& b) {
    Rgb x, y;
    return ReadPng(a, x) && ReadPng(b, y) && x.width == y.width && x.pixels == y.pixels;
}

TEST(SdlWindow, PausesHurriesRemembersAndTellsThePlayer) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "jwm", "xprop", "xlogo"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    ASSERT_TRUE(RunUnderXvfb(dir, kPlayerRunner)) << soruk_test::ReadFile(dir + "/xvfb.txt");
    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/status.txt"), "0\n") << err;
    // The intro's title card takes 8.8 s at the VGA's pace.
    EXPECT_LT(std::stoi(soruk_test::ReadFile(dir + "/fast-ms.txt")), 3000);
    const auto still = [&](const char* pair) {
        return SamePicture(dir + "/" + pair + "-1.png", dir + "/" + pair + "-2.png");
    };
    EXPECT_FALSE(still("moving")) << "the level's targets fly";
    EXPECT_TRUE(still("paused"));
    EXPECT_FALSE(still("going"));
    EXPECT_TRUE(still("unfocused"));
    EXPECT_FALSE(still("focused"));
    EXPECT_FALSE(SamePicture(dir + "/moving-1.png", dir + "/paused-1.png")) << "no PAUSED over the picture";
    // The second start: the size it was left at, the icon and the class.
    EXPECT_NE(soruk_test::ReadFile(dir + "/geometry.txt").find("Geometry: 800x600"), std::string::npos)
        << soruk_test::ReadFile(dir + "/geometry.txt");
    EXPECT_NE(soruk_test::ReadFile(dir + "/class.txt").find("\"soruk\", \"soruk\""), std::string::npos);
    EXPECT_NE(soruk_test::ReadFile(dir + "/icon.txt").find("Icon (64 x 64)"), std::string::npos)
        << soruk_test::ReadFile(dir + "/icon.txt");
}

// Each case runs in a folder of its own; a message box is the SORUK dialog,
// answered with Return. A case that shows none must end on its own.
constexpr const char* kErrorRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
dialog() {
  for id in $(xwininfo -root -tree | awk '/"SORUK"/ { print $1 }'); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE | grep -q DIALOG && { echo "$id"; return; }
  done
}
run() {
  name=$1; shift
  (cd "$name" && timeout 30 "$@" >out.txt 2>err.txt; echo $? >status.txt) &
  runner=$!
  i=0
  # As long as the game may live (its timeout): a box under the sanitizers and a
  # loaded machine can take many seconds to come.
  while kill -0 $runner 2>/dev/null && [ $i -lt 1500 ]; do
    id=$(dialog)
    if [ -n "$id" ]; then
      echo shown >"$name/box.txt"
      sleep 0.2
      xdotool key --window "$id" Return
      break
    fi
    sleep 0.02; i=$((i+1))
  done
  wait $runner
}
mkdir settings picture module other-build terminal headless scores write-config
printf 'scale = banana\n' >settings/bad.conf
for quiet in terminal scores write-config; do cp settings/bad.conf $quiet/; done
cp -r "$(dirname "$2")/IMAGES" picture/
rm picture/IMAGES/INTRO.PCX
cp -r picture/IMAGES headless/
printf 'wait 1\n' >headless/in.script
cp "$2" module/soruk
cp "$2" other-build/soruk
cp "$3/tests/other-build/stamped/soruk-sdl.so" other-build/
run settings "$2" --config bad.conf
run picture "$2"
run module ./soruk
run other-build ./soruk
run terminal script -qec "'$2' --config bad.conf" /dev/null
run headless "$2" --headless --input in.script
run scores "$2" --config bad.conf --scores
run write-config "$2" --config bad.conf --write-config
)SH";

// Started from a menu, an error that ends the game is also shown in a box
// with the same words; from a terminal or headless, there is none to wait
// on. SDL's box needs the X core fonts.
TEST(SdlWindow, AnErrorThatEndsAGameStartedFromAMenuIsShownInABox) {
    for (const char* tool : {"xvfb-run", "xdotool", "xwininfo", "xprop", "script"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    ASSERT_TRUE(RunUnderXvfb(dir, kErrorRunner, {SORUK_BUILD_DIR})) << soruk_test::ReadFile(dir + "/xvfb.txt");
    const struct {
        const char* name;
        bool box;
        const char* status;
        const char* says;  // on standard output or standard error
    } cases[] = {
        {"settings", true, "2\n", "bad.conf:1: \"scale\" is a whole number from 1 to 16, not \"banana\""},
        {"picture", true, "1\n", "Error: Unable to load IMAGES\\INTRO.PCX\n"},
        {"module", true, "1\n", "cannot open the window module soruk-sdl.so"},
        {"other-build", true, "1\n", "is from another build of the game (0.9.0"},
        {"terminal", false, "2\n", "bad.conf:1:"},
        {"headless", false, "1\n", "Error: Unable to load IMAGES\\INTRO.PCX\n"},
        // What opens no window says so on standard error alone, even with a display there.
        {"scores", false, "2\n", "bad.conf:1:"},
        {"write-config", false, "2\n", "bad.conf:1:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string at = dir + "/" + c.name + "/";
        const std::string said = soruk_test::ReadFile(at + "out.txt") + soruk_test::ReadFile(at + "err.txt");
        EXPECT_EQ(soruk_test::ReadFile(at + "status.txt"), c.status) << said;
        EXPECT_EQ(fs::exists(at + "box.txt"), c.box);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

// A kept place written by someone else, in a real window with no window
// manager to move it: the game opens whole on the 1280 x 1024 screen, and
// keeps the place it took. Each line of places.txt is a case.
constexpr const char* kPlaceRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
mkdir -p state/soruk
n=0
while IFS= read -r place; do
  n=$((n+1))
  printf 'soruk-window 1 %s\n' "$place" >state/soruk/window
  "$2" 2>err-$n.txt &
  game=$!
  w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
  sleep 0.5
  xdotool getwindowgeometry "$w" >geometry-$n.txt
  kill -TERM $game; wait $game; echo $? >status-$n.txt
  cp state/soruk/window kept-$n.txt
done <places.txt
)SH";

TEST(SdlWindow, AKeptPlaceOpensWholeOnTheScreen) {
    for (const char* tool : {"xvfb-run", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const struct {
        const char* kept;
        int x, y, width, height;
    } cases[] = {
        {"2147483647 2147483647 2147483647 2147483647 0 0", 0, 32, 1280, 960},
        {"-2147483648 -2147483648 2147483647 2147483647 0 0", 0, 32, 1280, 960},
        {"0 0 16384 16384 0 0", 0, 32, 1280, 960},
        {"-7552 -7680 16384 16384 0 0", 0, 0, 1280, 960},
        {"-300 100 800 600 0 0", 0, 100, 800, 600},
        {"100 50 800 600 3 0", 100, 50, 800, 600},
        {"900 800 800 600 0 0", 240, 212, 800, 600},
        {"10 10 -800 600 0 0", 160, 152, 960, 720},
    };
    const std::string dir = soruk_test::TempDir();
    {
        std::ofstream places(dir + "/places.txt");
        for (const auto& c : cases) places << c.kept << "\n";
    }
    ASSERT_TRUE(RunUnderXvfb(dir, kPlaceRunner)) << soruk_test::ReadFile(dir + "/xvfb.txt");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        const std::string at = dir + "/", number = std::to_string(++n);
        const std::string err = soruk_test::ReadFile(at + "err-" + number + ".txt");
        EXPECT_EQ(soruk_test::ReadFile(at + "status-" + number + ".txt"), "0\n") << err;
        EXPECT_EQ(err.find("runtime error"), std::string::npos) << err;
        const std::string x = std::to_string(c.x), y = std::to_string(c.y), w = std::to_string(c.width),
                          h = std::to_string(c.height);
        const std::string geometry = soruk_test::ReadFile(at + "geometry-" + number + ".txt");
        EXPECT_NE(geometry.find("Position: " + x + "," + y + " "), std::string::npos) << geometry;
        EXPECT_NE(geometry.find("Geometry: " + w + "x" + h + "\n"), std::string::npos) << geometry;
        // What the next start finds: the place the window took.
        EXPECT_EQ(soruk_test::ReadFile(at + "kept-" + number + ".txt"),
                  "soruk-window 1 " + x + " " + y + " " + w + " " + h + " 0 0\n");
    }
}

// The menu as a player meets it under a window manager: F1 opens it over a
// picture that stands still and closes it again; the volume it changes lands
// in the settings file beside the player's own comments; F12 meanwhile saves
// the game's picture, not the menu; Shoot rebound to K fires on K, and the
// recording holds the PC's space and none of the menu's keys.
constexpr const char* kMenuRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
jwm >wm.txt 2>&1 & wm=$!
sleep 1
mkdir -p config/soruk
printf '# my own settings\nvolume = 80   # the neighbours\n# notes are fine\n' >config/soruk/soruk.conf
printf 'until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 70\nshot play.png\n' >in.script
waitfor() { i=0; while [ ! -f "$1" ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i+1)); done; }
pair() { import -window "$w" "$1-1.png"; sleep 0.4; import -window "$w" "$1-2.png"; }
"$2" --input in.script --record rec.script 2>err.txt &
game=$!
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
xdotool windowactivate --sync "$w"
waitfor play.png
sleep 0.5
pair moving
xdotool key F1; sleep 0.4; pair menu
xdotool key F12; sleep 0.3
# SOUND: the volume a step down, saved as the cursor leaves it.
xdotool key --delay 60 Down Down Return Left Down; sleep 0.3
import -window "$w" sound.png
cp config/soruk/soruk.conf volume.conf
xdotool key F12; sleep 0.3
# KEYS: SHOOT, then K.
xdotool key --delay 60 Escape Down Down Down Down Return Down Down Down Down Return k; sleep 0.3
import -window "$w" keys.png
cp config/soruk/soruk.conf keys.conf
xdotool key F1; sleep 0.4; pair going
xdotool key --delay 100 k; sleep 0.3
xdotool key Escape
i=0; while kill -0 $game 2>/dev/null && [ $i -lt 250 ]; do sleep 0.02; i=$((i+1)); done
kill -TERM $game 2>/dev/null; wait $game; echo $? >status.txt
kill $wm
)SH";

TEST(SdlWindow, TheMenuPausesChangesSettingsAndRebindsKeysTheGameNeverSees) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "jwm"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    ASSERT_TRUE(RunUnderXvfb(dir, kMenuRunner)) << soruk_test::ReadFile(dir + "/xvfb.txt");
    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    const auto still = [&](const char* pair) {
        return SamePicture(dir + "/" + pair + "-1.png", dir + "/" + pair + "-2.png");
    };
    EXPECT_FALSE(still("moving")) << "the level's targets fly";
    EXPECT_TRUE(still("menu")) << "the game went on under the menu";
    EXPECT_FALSE(SamePicture(dir + "/moving-2.png", dir + "/menu-1.png")) << "no menu over the picture";
    EXPECT_FALSE(SamePicture(dir + "/menu-1.png", dir + "/sound.png")) << "the menu did not go to SOUND";
    EXPECT_FALSE(still("going")) << "the game stood still after the menu closed";
    // Both shots are the game's picture as it stood: the menu on another page made no difference.
    Rgb first, second;
    ASSERT_TRUE(ReadPng(dir + "/Pictures/SORUK/soruk-0001.png", first)) << err;
    ASSERT_TRUE(ReadPng(dir + "/Pictures/SORUK/soruk-0002.png", second)) << err;
    EXPECT_EQ(first.width, 320);
    EXPECT_EQ(first.pixels, second.pixels) << "the menu got into a shot";
    EXPECT_EQ(soruk_test::ReadFile(dir + "/volume.conf"),
              "# my own settings\nvolume = 70   # the neighbours\n# notes are fine\n");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/keys.conf"),
              "# my own settings\nvolume = 70   # the neighbours\n# notes are fine\nkey.k = space\nkey.space = none\n");
    // The recording: the script's Enter and space, K as space, the last Esc; no key of the menu's.
    const std::string recorded = soruk_test::ReadFile(dir + "/rec.script");
    std::istringstream lines(recorded);
    std::string keys;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("down ", 0) == 0 || line.rfind("up ", 0) == 0) keys += line + ";";
    EXPECT_EQ(keys, "down enter;up enter;down space;up space;down space;up space;down esc;up esc;") << recorded;
}

// The menu's LOOK: the CRT look shows at once, on the picture the player's
// Pause holds (the menu closed again), and lands in the settings file.
constexpr const char* kLookRunner = R"SH(cd "$1"
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME="$1/config" XDG_STATE_HOME="$1/state" HOME="$1"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
jwm >wm.txt 2>&1 & wm=$!
sleep 1
printf 'until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 70\nshot play.png\n' >in.script
"$2" --input in.script 2>err.txt &
game=$!
w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
xdotool windowactivate --sync "$w"
i=0; while [ ! -f play.png ] && [ $i -lt 1500 ]; do sleep 0.02; i=$((i+1)); done
sleep 0.3
xdotool key Pause; sleep 0.4
import -window "$w" sharp.png
# PICTURE, LOOK, a step on; F1 closes the menu over the game still paused.
xdotool key --delay 80 F1 Down Down Down Return Down Down Down Right F1; sleep 0.4
import -window "$w" crt.png
import -window "$w" crt-again.png
kill -TERM $game 2>/dev/null; wait $game; echo $? >status.txt
kill $wm
)SH";

TEST(SdlWindow, TheMenusLookShowsTheCrtLookAtOnceAndKeepsIt) {
    for (const char* tool : {"xvfb-run", "xdotool", "import", "jwm"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    ASSERT_TRUE(RunUnderXvfb(dir, kLookRunner)) << soruk_test::ReadFile(dir + "/xvfb.txt");
    const std::string err = soruk_test::ReadFile(dir + "/err.txt");
    EXPECT_EQ(soruk_test::ReadFile(dir + "/status.txt"), "0\n") << err;
    Rgb sharp, crt;
    ASSERT_TRUE(ReadPng(dir + "/sharp.png", sharp)) << err;
    ASSERT_TRUE(ReadPng(dir + "/crt.png", crt)) << err;
    ASSERT_EQ(sharp.width, crt.width);
    EXPECT_TRUE(SamePicture(dir + "/crt.png", dir + "/crt-again.png")) << "the game moved: no pause";
    // The scanlines: the CRT look's rows differ from the sharp picture's over much of it.
    int differing = 0;
    for (std::size_t i = 0; i < sharp.pixels.size(); ++i) differing += sharp.pixels[i] != crt.pixels[i];
    EXPECT_GT(differing, static_cast<int>(sharp.pixels.size() / 20)) << "the look did not change";
    EXPECT_EQ(soruk_test::ReadFile(dir + "/config/soruk/soruk.conf"), "look = crt\n");
}

}  // namespace
