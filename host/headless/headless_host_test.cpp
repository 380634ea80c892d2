// The headless host: a script that ends while the program waits for a key.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/32bit.h"
#include "engine/keyboard.h"
#include "host/headless/headless_host.h"
#include "pc/font.h"
#include "pc/pc.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

// Plays a script that holds no key in a child process, powers on the PC with it and blocks in
// getch. The host must then end that process with status 4 and "script ended" on standard error.
TEST(Headless, ScriptEndingInAKeyWaitEndsWithFour) {
    // Threadsafe style runs the test binary again for the child instead of continuing from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::Script s;
            std::string error;
            host::ParseScript("wait 3\n", "t", s, error);
            host::Options o;
            o.maxRetraces = 1000;
            pc::PowerOn(std::make_unique<host::HeadlessHost>(host::ScriptedInput(std::move(s)), nullptr, o));
            pc::getch();
        },
        testing::ExitedWithCode(4), "script ended");
}
