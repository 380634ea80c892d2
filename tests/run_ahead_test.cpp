// Run-ahead, in the real program: in play the device is shown each frame one
// period sooner, a key's effect in the picture right after the poll that
// handed it over, and nothing the game itself puts out changes, captures
// included.

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/game_trace.h"
#include "tests/support/run.h"

using soruk_test::ReadFile;
using soruk_test::RunGame;
using soruk_test::RunOptions;
using soruk_test::RunResult;

namespace {

// Level 1 with the archer moved, shots, the sound off and on, passed and
// signed; level 2 begun and left with Esc.
const char* const kGame =
    "until getch\ntap space\nuntil getch\ntap space\nuntil play\nwait 20\ndown left\nwait 12\nup left\n"
    "tap space\nwait 30\ntap s\nwait 10\ntap s\nwait 20\ndown right\nwait 9\ntap space\nup right\nwait 15\n"
    "tap equals\nuntil getch\ntype RA\ntap enter\nuntil getch\ntap space\nuntil play\nwait 30\ntap esc\n";

struct Shown {
    unsigned long long polled, period;
    std::string hash;
};

struct DeviceLog {
    std::vector<Shown> shown;
    std::string rest;  // the sound and the news, in order
};

DeviceLog ReadLog(const std::string& path) {
    DeviceLog log;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind != "show") {
            log.rest += line + "\n";
            continue;
        }
        Shown s;
        words >> s.polled >> s.period >> s.hash;
        log.shown.push_back(s);
    }
    return log;
}

RunResult Play(bool ahead) {
    RunOptions options;
    options.env = {"SORUK_DEVICE_LOG=device.txt"};
    options.extraArgs = {"--record", "keys.txt", "--capture", "game.mp4", "--wav", "game.wav"};
    if (ahead) options.extraArgs.push_back("--runahead");
    return RunGame(kGame, options);
}

TEST(RunAhead, AKeyShowsInThePictureAfterItsPollAndTheGamesOwnOutputsStayTheSame) {
    const RunResult off = Play(false);
    const RunResult on = Play(true);
    ASSERT_EQ(off.status, 0) << off.err;
    ASSERT_EQ(on.status, 0) << on.err;

    // The game's own: its trace, its recording with the screen in each check,
    // its score file, its capture and its sound in a file, what it printed,
    // its sound and its news.
    EXPECT_EQ(off.trace, on.trace);
    for (const char* file : {"keys.txt", "SORUK.SCR", "game.mp4", "game.wav"}) {
        EXPECT_NE(ReadFile(off.workdir + "/" + file), "") << file;
        EXPECT_TRUE(ReadFile(off.workdir + "/" + file) == ReadFile(on.workdir + "/" + file)) << file;
    }
    EXPECT_EQ(off.out, on.out);
    EXPECT_EQ(off.err, on.err);
    const DeviceLog was = ReadLog(off.workdir + "/device.txt");
    const DeviceLog is = ReadLog(on.workdir + "/device.txt");
    EXPECT_NE(was.rest.find("sound "), std::string::npos);
    EXPECT_EQ(was.rest, is.rest);

    // Without run-ahead each scan-out shows its own period's picture.
    std::map<unsigned long long, std::string> picture;
    for (const Shown& s : was.shown) {
        EXPECT_EQ(s.polled, s.period);
        picture[s.period] = s.hash;
    }
    // With it, a picture is that of its own period or, in play, the next's,
    // and it is the picture the game itself shows in that period.
    ASSERT_EQ(was.shown.size(), is.shown.size());
    std::map<unsigned long long, std::string> presentedAfter;  // by the poll before it
    std::size_t sooner = 0;
    for (const Shown& s : is.shown) {
        EXPECT_TRUE(s.period == s.polled || s.period == s.polled + 1) << s.polled << " " << s.period;
        sooner += s.period == s.polled + 1;
        EXPECT_EQ(picture[s.period], s.hash) << "period " << s.period;
        presentedAfter[s.polled] = s.hash;
    }
    EXPECT_GT(sooner, 100u);

    // The archer's first step: the frame that reads the key at poll k is the
    // game's picture of period k + 1, and with run-ahead it is the one shown
    // right after poll k.
    std::size_t moved = 0;
    while (moved < off.trace.size() && soruk_test::TraceInts(off.trace[moved], "Soruka").at(0) == 160) ++moved;
    ASSERT_LT(moved, off.trace.size());
    const auto k = static_cast<unsigned long long>(soruk_test::TraceInt(off.trace[moved], "retrace")) - 1;
    EXPECT_NE(picture[k + 1], picture[k]);
    EXPECT_EQ(presentedAfter[k], picture[k + 1]);
    EXPECT_EQ(presentedAfter[k - 1], picture[k]);
}

}  // namespace
