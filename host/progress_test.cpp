// The progress line of a long unattended run: what it says and when, and
// that the real program writes it to a terminal and to nothing else.
#include "host/progress.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/run.h"

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;

// All written so far; the file goes on from its end.
std::string Written(std::FILE* file) {
    std::fflush(file);
    const long end = std::ftell(file);
    std::string text(static_cast<std::size_t>(end), '\0');
    std::rewind(file);
    text.resize(std::fread(text.data(), 1, text.size(), file));
    std::fseek(file, end, SEEK_SET);
    return text;
}

TEST(Progress, SaysHowFarHowFastAndHowLongStillAfterTheFirstHalfSecond) {
    const struct {
        const char* what;
        std::uint64_t total, retraces;
        std::int64_t at;  // ns since the start
        const char* line;
    } cases[] = {
        {"within the first half second", 7000, 34, kSecond / 2 - 1, ""},
        {"a recording of 7000 at real time", 7000, 70, kSecond,
         "\rsoruk: 70 of 7000 retraces (1%), 1.0 x real time, 1:39 left\033[K"},
        {"at 20 times real time", 140000, 14000, 10 * kSecond,
         "\rsoruk: 14000 of 140000 retraces (10%), 20.0 x real time, 1:30 left\033[K"},
        {"no total known", 0, 7000, 2 * kSecond, "\rsoruk: 7000 retraces, 49.9 x real time\033[K"},
        {"past the total (a game on after its keys)", 700, 1400, 2 * kSecond,
         "\rsoruk: 1400 retraces, 10.0 x real time\033[K"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::FILE* file = std::tmpfile();
        ASSERT_NE(file, nullptr);
        host::Progress progress(file, c.total, 5 * kSecond);
        progress.At(c.retraces, 5 * kSecond + c.at);
        EXPECT_EQ(Written(file), c.line);
        // Once shown, the end wipes it; never shown, the end writes nothing.
        progress.Done();
        EXPECT_EQ(Written(file), std::string(c.line) + (*c.line ? "\r\033[K" : ""));
        std::fclose(file);
    }
}

TEST(Progress, IsRewrittenAFewTimesASecondAtMost) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    host::Progress progress(file, 0, 0);
    int lines = 0;
    for (std::int64_t t = kSecond; t < 3 * kSecond; t += kSecond / 100) {
        progress.At(static_cast<std::uint64_t>(t / (kSecond / 70)), t);
        const std::string text = Written(file);
        lines = 0;
        for (char ch : text) lines += ch == '\r';
    }
    EXPECT_EQ(lines, 8);  // at 1 s (the first call), then every quarter second to 3 s
    std::fclose(file);
}

// The real program: a recording long enough to take a second or more to
// verify (level 1 for its 500 arrows), once on a terminal (script(1) gives it one) and once into a file.
TEST(Progress, TheProgramWritesItToATerminalAndNothingToAFile) {
    const std::string dir = soruk_test::TempDir();
    {
        std::ofstream script(dir + "/long.txt");
        script << "until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n";
        for (int i = 0; i < 499; ++i)
            script << "down left\nwait 149\nup left\ntap space\nwait 150\ndown right\nwait 149\nup right\nwait 150\n";
        script << "tap esc\n";
    }
    const std::string game = std::string("'") + SORUK_BINARY + "' --headless ";
    ASSERT_EQ(std::system(("cd '" + dir + "' && " + game + "--input long.txt --record rec.txt 2>/dev/null").c_str()),
              0);
    const std::string verify = game + "--verify rec.txt";
    const int onTerminal =
        std::system(("cd '" + dir + "' && script -qefc \"" + verify + "\" /dev/null >tty.txt 2>&1 </dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(onTerminal) && WEXITSTATUS(onTerminal) == 0) << onTerminal;
    const std::string tty = soruk_test::ReadFile(dir + "/tty.txt");
    EXPECT_NE(tty.find("\rsoruk: "), std::string::npos) << tty;
    EXPECT_NE(tty.find(" retraces ("), std::string::npos) << tty;
    EXPECT_NE(tty.find(" x real time, "), std::string::npos) << tty;
    EXPECT_NE(tty.find(" left\033[K"), std::string::npos) << tty;
    // Wiped before the verdict, which starts a line of its own.
    EXPECT_NE(tty.find("\r\033[Ksoruk: rec.txt: the same game"), std::string::npos) << tty;

    const int toFile = std::system(("cd '" + dir + "' && " + verify + " 2>file.txt").c_str());
    ASSERT_TRUE(WIFEXITED(toFile) && WEXITSTATUS(toFile) == 0) << toFile;
    const std::string file = soruk_test::ReadFile(dir + "/file.txt");
    EXPECT_EQ(file.rfind("soruk: rec.txt: the same game", 0), 0u) << file;
    EXPECT_EQ(file.find('\r'), std::string::npos) << file;
}

}  // namespace
