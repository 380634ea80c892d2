// Input scripts: bad lines refused with their number, taps, and the recorder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/32bit.h"
#include "engine/keyboard.h"
#include "host/replay/script.h"
#include "pc/font.h"
#include "pc/pc.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

TEST(Script, BadLinesAreRefusedWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 3\nwiat 4\n", "s:2: unknown command 'wiat'"},
        {"# comment\n\ndown\n", "s:3: a key name is missing"},
        {"tap enterr\n", "s:1: unknown key 'enterr'"},
        {"wait -1\n", "s:1: wait needs a whole number of retraces"},
        {"wait 5x\n", "s:1: wait needs a whole number of retraces"},
        {"type a-b\n", "s:1: type takes letters, digits and spaces, not '-'"},
        {"until dawn\n", "s:1: until takes getch, play or normal"},
        {"shot\n", "s:1: shot needs a file name"},
        {"check 70\n", "s:1: check needs a retrace and one or two hashes of up to 16 hex digits"},
        {"check 70 12345678901234567\n", "s:1: check needs a retrace and one or two hashes of up to 16 hex digits"},
        {"check x 00ff\n", "s:1: check needs a retrace and one or two hashes of up to 16 hex digits"},
        {"check 70 00fg\n", "s:1: check needs a retrace and one or two hashes of up to 16 hex digits"},
        {"check 70 00ff 00ff 00ff\n", "s:1: check needs a retrace and one or two hashes of up to 16 hex digits"},
        {"end 70\n", "s:1: end needs the retraces and the checks of the recording"},
        {"end 70 1x\n", "s:1: end needs the retraces and the checks of the recording"},
    };
    for (const auto& c : cases) {
        host::Script s;
        std::string error;
        EXPECT_FALSE(host::ParseScript(c.text, "s", s, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    host::Script s;
    std::string error;
    EXPECT_TRUE(host::ParseScript(
        "wait 2 # two\n  tap left\ntype Bob 7\nuntil play\nshot x.png\ncheck 70 00000000DEADbeef\n", "s", s, error));
    const auto commands = s.Commands();
    ASSERT_EQ(commands.size(), 6u);
    EXPECT_EQ(commands[2].text, "Bob 7");
    EXPECT_EQ(commands[2].line, 3);
    EXPECT_EQ(commands[5].count, 70u);
    EXPECT_EQ(commands[5].hash, 0xdeadbeefu);
    EXPECT_EQ(s.Checks(), 1u);
}

TEST(Script, TapsComeUpAtTheNextRetrace) {
    host::Script s;
    std::string error;
    ASSERT_TRUE(host::ParseScript("wait 2\ntap left\ntype ab\ndown s\n", "s", s, error));
    host::ScriptPlayer p(std::move(s));
    std::vector<std::vector<std::uint8_t>> perRetrace;
    std::vector<std::string> shots;
    for (std::uint64_t r = 1; r <= 7; ++r) {
        std::vector<std::uint8_t> codes;
        p.Step(host::Moment{r, 0, true, false, false}, codes, shots);
        perRetrace.push_back(codes);
    }
    const std::vector<std::vector<std::uint8_t>> expect = {
        {}, {}, {0xE0, 0x4B}, {0xE0, 0xCB, 0x1E}, {0x9E, 0x30}, {0xB0, 0x1F}, {}};
    EXPECT_EQ(perRetrace, expect);
    EXPECT_TRUE(p.Finished());
}

TEST(ScriptRecorder, KeysThatWentInDuringGetchWaitForGetchAgain) {
    // A wait ends at a retrace start; a key typed into a getch wait later in
    // that retrace must meet the program in getch again on replay.
    host::ScriptRecorder r;
    r.Key(0, 0x1C);        // at the first poll point: no wait
    r.Key(4, 0x9C, true);  // in getch, retrace 4
    r.Key(4, 0x39, true);  // the same wait: one "until getch" is enough
    r.Key(5, 0xE0);        // an extended key: E0h is not a key of its own
    r.Key(5, 0x4B);
    r.Key(5, 0xE0);
    r.Key(5, 0xC7);        // Home has no name and is left out
    r.Key(7, 0x58, true);  // F12 neither
    r.Key(7, 0xB9, true);
    const std::string dir = soruk_test::TempDir();
    ASSERT_TRUE(r.Save(dir + "/r.script", 9));
    EXPECT_EQ(soruk_test::ReadFile(dir + "/r.script"),
              "# keys played, an input script for soruk --input or --verify\nversion 2\n"
              "down enter\nwait 4\nuntil getch\nup enter\ndown space\nwait 1\ndown left\n"
              "wait 2\nuntil getch\nup space\nwait 2\nend 9 0\n");
    EXPECT_FALSE(r.Save(dir + "/no/such/dir/r.script", 9));
}
