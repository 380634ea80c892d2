// The program from outside: Esc, the fatal frame-buffer error, the command line and the script.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

// The keys lead through the screens before play. Esc is sent ten retraces after play begins and
// must give a normal exit.
TEST(Program, EscEndsTheGame) {
    const auto r =
        soruk_test::RunGame("until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 10\ntap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Program, FrameBufferThatCannotBeHadIsAFatalError) {
    soruk_test::RunOptions o;
    // Refusing the first allocation must stop the program with status 1 and this one message,
    // whatever the script holds.
    o.env = {"SORUK_FAIL_ALLOC=1"};
    const auto r = soruk_test::RunGame("tap esc\n", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: Could not allocate off screen memory buffer\n");
}

TEST(Program, CommandLineAndScriptErrors) {
    const auto bad = soruk_test::RunGame("wait 1\nfly away\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("input.script:2: unknown command 'fly'"), std::string::npos) << bad.err;
    soruk_test::RunOptions o;
    // The script waits far longer than 50 retraces, so the limit ends the run with 5.
    o.extraArgs = {"--max-retraces", "50"};
    const auto stuck = soruk_test::RunGame("wait 100000\n", o);
    EXPECT_EQ(stuck.status, 5);
    // Replaces the retrace limit instead of adding to it.
    o.extraArgs = {"--volume", "101"};
    EXPECT_EQ(soruk_test::RunGame("tap esc\n", o).status, 2);
    o.extraArgs = {"--no-such-option"};
    EXPECT_EQ(soruk_test::RunGame("tap esc\n", o).status, 2);
}
