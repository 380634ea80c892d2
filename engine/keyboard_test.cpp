// The game's keyboard handler: the latch, keys held at install, misuse.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

namespace {
// Feeds bytes to the game's handler as interrupts.
void Feed(std::initializer_list<std::uint8_t> bytes) {
    for (auto b : bytes) pc::KeyboardInterrupt(b);
}
}  // namespace

TEST(GameKeyboard, LatchAndHold) {
    PowerOnTestMachine();
    SetButtonKeysMode();
    EXPECT_EQ(IsButtonState(), 1);
    EXPECT_TRUE(pc::ProgramOwnsKeyboard());

    // 0xB9 is 0x39 with bit 7 set, the release. The state byte is 0 again by the first read, so
    // the 1 comes from the latch, which that read clears.
    Feed({0x39, 0xB9});  // Space tapped between two reads
    EXPECT_EQ(GetKeyState(0x39), 1);
    EXPECT_EQ(GetKeyState(0x39), 0);

    Feed({0x4D});  // Right held
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetTrueKeyState(0x4D), 1);
        // Each read clears the latch, yet the answer stays 1 because the state byte is set until
        // the release code arrives.
        EXPECT_EQ(GetKeyState(0x4D), 1);
    }
    Feed({0xCD});
    EXPECT_EQ(GetKeyState(0x4D), 0);

    Feed({0x1F});  // held: the true state does not clear the latch
    EXPECT_EQ(GetTrueKeyState(0x1F), 1);
    Feed({0x9F});
    EXPECT_EQ(GetTrueKeyState(0x1F), 0);
    EXPECT_EQ(GetKeyState(0x1F), 1);
    EXPECT_EQ(GetKeyState(0x1F), 0);

    Feed({0xE0, 0x4B});  // the separate arrow acts as keypad 4; E0h only clears entry 60h
    EXPECT_EQ(GetKeyState(0x4B), 1);
    EXPECT_EQ(GetTrueKeyState(0x60), 0);
    Feed({0xE0, 0xCB});
    EXPECT_EQ(GetKeyState(0x4B), 0);
    // 127 is the last index of the 128-entry tables.
    EXPECT_EQ(GetKeyState(127), 0);
    SetNormalKeysMode();
    EXPECT_EQ(IsButtonState(), 0);
    EXPECT_FALSE(pc::ProgramOwnsKeyboard());
}

TEST(GameKeyboard, KeyDownAtInstallReadsUpUntilItsNextMake) {
    PowerOnTestMachine();
    SetButtonKeysMode();
    Feed({0x4B});
    SetNormalKeysMode();
    SetButtonKeysMode();  // the key is still down, but the tables start clear
    EXPECT_EQ(GetKeyState(0x4B), 0);
    Feed({0x4B});  // the keyboard's repeat
    EXPECT_EQ(GetKeyState(0x4B), 1);
    SetNormalKeysMode();
}

TEST(GameKeyboard, NoKeyReachesTheConsoleWhileInstalled) {
    PowerOnTestMachine();
    SetButtonKeysMode();
    // KeyIntHandler takes the byte from the port and does not call the old handler, so the console
    // gets nothing.
    Feed({0x1E, 0x9E});
    EXPECT_EQ(pc::kbhit(), 0);
    SetNormalKeysMode();
    // SetNormalKeysMode has put the saved handler back, and the same two bytes now leave a key
    // waiting.
    Feed({0x1E, 0x9E});
    EXPECT_EQ(pc::kbhit(), 1);
}

// One misuse and the assertion text it must end with. The message becomes part of a regular
// expression, so four backslashes in the source are two in the pattern and match one in the
// output.
struct AssertionCase {
    const char* name;
    void (*call)();
    const char* message;
};

// The line numbers in the messages are constants handed to PC_ASSERT, not positions in
// keyboard.cpp, so they stay the same when that file is edited.
TEST(GameKeyboard, MisuseEndsWithTheAssertion) {
    const AssertionCase cases[] = {
        {"install twice",
         [] {
             SetButtonKeysMode();
             SetButtonKeysMode();
         },
         "KeyboardStateFlag == OLD_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 53"},
        {"remove twice", [] { SetNormalKeysMode(); },
         "KeyboardStateFlag == NEW_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 72"},
        {"code 128",
         [] {
             SetButtonKeysMode();
             GetKeyState(128);
         },
         "ScanCode < 128, file ..\\\\ENGINE\\\\KEYBOARD, line 86"},
        {"read uninstalled", [] { GetKeyState(1); },
         "KeyboardStateFlag == NEW_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 87"},
        {"true code 128",
         [] {
             SetButtonKeysMode();
             GetTrueKeyState(200);
         },
         "ScanCode < 128, file ..\\\\ENGINE\\\\KEYBOARD, line 106"},
        {"true uninstalled", [] { GetTrueKeyState(1); },
         "KeyboardStateFlag == NEW_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 107"},
        // The code is tested before the state.
        {"code first", [] { GetKeyState(128); }, "ScanCode < 128, file ..\\\\ENGINE\\\\KEYBOARD, line 86"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pattern =
            std::string("^Assertion failed: ") + c.message + "\nAbnormal program termination\n$";
        // The call runs in a child process that the assertion ends, so a handler that one case
        // installed is not there for the next.
        EXPECT_EXIT(
            {
                PowerOnTestMachine();
                c.call();
            },
            testing::ExitedWithCode(3), pattern);
    }
}
