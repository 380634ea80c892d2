// The window's looks in a real window under Xvfb, on the CPU and through GL
// (Mesa's, asked for by name): the CRT look's scanlines where the picture is
// tall enough and sharp pixels below, the same frame as the sharp look, and
// the game itself (its shots, its recorded checks) the same in every look
// and with vsync or without.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/run.h"

namespace {

bool Installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct LookRun {
    const char* name;
    const char* driver;  // SDL_RENDER_DRIVER: "opengl" for the GPU path, "" for the CPU's
    const char* args;
};

// Every run plays the same script: the intro (shot by the script, then by
// the X server), then a moment of a level, recorded with its checks.
constexpr LookRun kRuns[] = {
    {"cpu-sharp-3", "", "--scale 3"},
    {"cpu-crt-3", "", "--scale 3 --look crt"},
    {"cpu-sharp-4", "", "--scale 4"},
    {"cpu-crt-4", "", "--scale 4 --look crt --vsync"},
    {"cpu-sharp-2", "", "--scale 2 --vsync"},
    {"cpu-crt-2", "", "--scale 2 --look crt"},
    {"gpu-sharp-3", "opengl", "--scale 3"},
    {"gpu-crt-3", "opengl", "--scale 3 --look crt"},
    {"gpu-crt-4", "opengl", "--scale 4 --look crt --vsync"},
    {"gpu-crt-2", "opengl", "--scale 2 --look crt"},
};

constexpr const char* kScript = R"(until getch
shot intro.png
wait 350
tap enter
until getch
tap space
until play
down left
wait 30
up left
tap space
wait 100
tap esc
)";

// Inside xvfb-run: $1 the folder, $2 the game, then NAME DRIVER ARGS triples.
constexpr const char* kRunner = R"(top="$1"; game="$2"; shift 2
unset SDL_VIDEODRIVER
export SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
while [ $# -ge 3 ]; do
  name=$1 driver=$2 args=$3; shift 3
  d="$top/$name"; mkdir -p "$d"; cp "$top/in.script" "$d/"; cd "$d"
  export XDG_CONFIG_HOME="$d/config" XDG_STATE_HOME="$d/state"
  SDL_RENDER_DRIVER=$driver "$game" --input in.script --record rec.script $args >out.txt 2>err.txt &
  pid=$!
  i=0
  while [ ! -f intro.png ] && kill -0 $pid 2>/dev/null && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
  w=$(timeout 10 xdotool search --sync --onlyvisible --name '^SORUK$' | head -n 1)
  sleep 1
  [ -n "$w" ] && timeout 60 import -window "$w" window.png
  wait $pid
  echo $? >status.txt
done
)";

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    bool Read(const std::string& path) { return soruk_test::ReadPng(path, width, height, rgb); }
    int Grey(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
        return rgb[i] + rgb[i + 1] + rgb[i + 2];
    }
};

// How much each screen row's mean brightness differs from the next one's,
// on average: a scanline look changes within every line of the game, a
// sharp one only where the game's lines meet.
double RowChange(const Picture& p) {
    std::vector<double> mean(static_cast<std::size_t>(p.height));
    for (int y = 0; y < p.height; ++y) {
        double sum = 0;
        for (int x = 0; x < p.width; ++x) sum += p.Grey(x, y);
        mean[static_cast<std::size_t>(y)] = sum / (3.0 * p.width);
    }
    double change = 0;
    for (std::size_t y = 1; y < mean.size(); ++y) change += std::abs(mean[y] - mean[y - 1]);
    return change / static_cast<double>(mean.size() - 1);
}

// The lit part of a picture: left, top, right, bottom.
std::vector<int> Lit(const Picture& p) {
    std::vector<int> box = {p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (p.Grey(x, y) > 3 * 24) {
                box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
                box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
            }
    return box;
}

// The recording's checks: what the game did, retrace by retrace.
std::string Checks(const std::string& path) {
    std::istringstream in(soruk_test::ReadFile(path));
    std::string checks;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("check ", 0) == 0 || line.rfind("end ", 0) == 0) checks += line + "\n";
    return checks;
}

TEST(WindowLook, CrtHasScanlinesWhereTallEnoughAndTheGameStaysTheSame) {
    for (const char* tool : {"xvfb-run", "xdotool", "import"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const std::string dir = soruk_test::TempDir();
    { std::ofstream(dir + "/in.script") << kScript; }
    { std::ofstream(dir + "/runner.sh") << kRunner; }
    // Three X servers at once, each with its share of the runs one after
    // another (a window over another would hide it from the X server).
    constexpr std::size_t kServers = 3;
    std::string command;
    for (std::size_t server = 0; server < kServers; ++server) {
        command +=
            "xvfb-run -a -s '-screen 0 1400x1050x24' bash '" + dir + "/runner.sh' '" + dir + "' '" + SORUK_BINARY + "'";
        for (std::size_t i = server; i < std::size(kRuns); i += kServers)
            command += std::string(" '") + kRuns[i].name + "' '" + kRuns[i].driver + "' '" + kRuns[i].args + "'";
        command += " >'" + dir + "/xvfb-" + std::to_string(server) + ".txt' 2>&1 & sleep 1; ";
    }
    ASSERT_EQ(std::system((command + "wait").c_str()), 0);

    std::map<std::string, Picture> window;
    std::map<std::string, double> change;
    const std::string intro = soruk_test::ReadFile(dir + "/cpu-sharp-3/intro.png");
    const std::string checks = Checks(dir + "/cpu-sharp-3/rec.script");
    ASSERT_NE(checks.find("check "), std::string::npos);
    for (const LookRun& r : kRuns) {
        SCOPED_TRACE(r.name);
        const std::string d = dir + "/" + r.name;
        EXPECT_EQ(soruk_test::ReadFile(d + "/status.txt"), "0\n") << soruk_test::ReadFile(d + "/err.txt");
        // A shot is the game's own 320 x 200 pixels, and the game the same
        // game, in every look and with vsync or without.
        EXPECT_EQ(soruk_test::ReadFile(d + "/intro.png"), intro);
        EXPECT_EQ(Checks(d + "/rec.script"), checks);
        ASSERT_TRUE(window[r.name].Read(d + "/window.png")) << soruk_test::ReadFile(d + "/err.txt");
        change[r.name] = RowChange(window[r.name]);
    }
    // From 3x up the CRT look has scanlines, on the CPU and through GL, and
    // its picture lies where the sharp one does (the 4:3 frame).
    const struct {
        const char *crt, *sharp;
    } pairs[] = {{"cpu-crt-3", "cpu-sharp-3"},
                 {"cpu-crt-4", "cpu-sharp-4"},
                 {"gpu-crt-3", "gpu-sharp-3"},
                 {"gpu-crt-4", "cpu-sharp-4"}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(std::string(p.crt) + " beside " + p.sharp);
        EXPECT_GT(change[p.crt], 3 * change[p.sharp]);
        const std::vector<int> crt = Lit(window[p.crt]), sharp = Lit(window[p.sharp]);
        ASSERT_EQ(crt.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(crt[i], sharp[i], 3) << "edge " << i;
    }
    // Below 3x the look is sharp: on the CPU the very same pixels, through
    // GL no more row structure than the sharp look's.
    EXPECT_TRUE(window["cpu-crt-2"].rgb == window["cpu-sharp-2"].rgb) << "the CRT look below 3x is not sharp";
    EXPECT_LT(change["gpu-crt-2"], 1.5 * change["cpu-sharp-2"]);
    EXPECT_EQ(Lit(window["gpu-crt-2"]), Lit(window["cpu-sharp-2"]));
    for (const auto& [name, value] : change) std::printf("row change %s: %.3f\n", name.c_str(), value);
}

}  // namespace

// Headless, the looks and vsync choose nothing the game does: a level played
// with shots comes out the same trace, shots, recording, scores and output
// whether they are given on the command line or in the settings file, and a
// recording made with the default look verifies under the others.
TEST(WindowLook, TheLookAndVsyncLeaveTheTraceAsItIs) {
    std::string script = "until getch\ntap space\nuntil getch\ntap space\nuntil play\n";
    for (int i = 0; i < 30; ++i)
        script += "down left\nwait " + std::to_string(4 + i % 5) + "\nup left\ntap space\nwait 3\ndown right\nwait " +
                  std::to_string(6 + i % 4) + "\nup right\ntap space\nwait 2\n";
    script += "shot play.png\ntap equals\nuntil getch\nshot table.png\ntype LOOK\ntap enter\n";
    script += "until getch\ntap space\nuntil play\nwait 10\ntap esc\n";
    struct Way {
        const char* name;
        std::vector<std::string> args;
        const char* settings;  // the settings file's lines, or null for none
    };
    const Way kWays[] = {
        {"the default", {}, nullptr},
        {"--look crt", {"--look", "crt"}, nullptr},
        {"--vsync", {"--vsync"}, nullptr},
        {"--look crt --vsync", {"--look", "crt", "--vsync"}, nullptr},
        {"look = crt and vsync = yes in the settings", {}, "look = crt\nvsync = yes\n"},
    };
    struct Outcome {
        soruk_test::RunResult run;
        std::string recording, scores;
        std::vector<std::uint8_t> play, table;
    };
    std::vector<Outcome> outcomes;
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        soruk_test::RunOptions options;
        options.workdir = soruk_test::TempDir();
        options.env = {"XDG_CONFIG_HOME=" + options.workdir + "/config"};
        if (way.settings != nullptr) {
            std::filesystem::create_directories(options.workdir + "/config/soruk");
            std::ofstream(options.workdir + "/config/soruk/soruk.conf") << way.settings;
        }
        options.extraArgs = way.args;
        options.extraArgs.insert(options.extraArgs.end(), {"--record", "rec.script"});
        Outcome o{soruk_test::RunGame(script, options), "", "", {}, {}};
        const std::string& d = o.run.workdir;
        ASSERT_EQ(o.run.status, 0) << o.run.err;
        o.recording = soruk_test::ReadFile(d + "/rec.script");
        o.scores = soruk_test::ReadFile(d + "/SORUK.SCR");
        o.play = soruk_test::PngPixels(d + "/play.png");
        o.table = soruk_test::PngPixels(d + "/table.png");
        ASSERT_EQ(o.play.size(), 320u * 200u * 3u);
        outcomes.push_back(std::move(o));
    }
    const Outcome& plain = outcomes.front();
    ASSERT_GT(plain.run.trace.size(), 500u);
    ASSERT_NE(plain.recording.find("check "), std::string::npos);
    for (std::size_t i = 1; i < outcomes.size(); ++i) {
        SCOPED_TRACE(kWays[i].name);
        const Outcome& o = outcomes[i];
        EXPECT_TRUE(o.run.trace == plain.run.trace) << "the trace differs";
        EXPECT_EQ(o.run.out, plain.run.out);
        EXPECT_EQ(o.run.err, plain.run.err);
        EXPECT_EQ(o.recording, plain.recording);
        EXPECT_EQ(o.scores, plain.scores);
        EXPECT_TRUE(o.play == plain.play) << "the shot in play differs";
        EXPECT_TRUE(o.table == plain.table) << "the table's shot differs";
        // The default's recording replays to its checks under this way too.
        const std::string verify = "cd '" + plain.run.workdir + "' && XDG_CONFIG_HOME='" + o.run.workdir +
                                   "/config' '" + SORUK_BINARY + "' --headless --verify rec.script";
        std::string args;
        for (const std::string& a : kWays[i].args) args += " " + a;
        EXPECT_EQ(std::system((verify + args + " >/dev/null 2>&1").c_str()), 0);
    }
    std::error_code ec;
    for (const Outcome& o : outcomes) std::filesystem::remove_all(o.run.workdir, ec);
}
