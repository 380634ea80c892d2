// The keyboard controller and the system's handler: characters, getch, the buffer.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

TEST(Keyboard, SystemHandlerTypesCharacters) {
    std::deque<std::uint8_t> keys = {0x2A, 0x1E, 0xAA, 0x9E, 0x1E, 0x9E, 0xE0,
                                     0x4B, 0xE0, 0xCB, 0x3B, 0xBB, 0x39, 0x1C};
    PowerOnTestMachine(&keys);
    EXPECT_EQ(pc::getch(), 'A');
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_EQ(pc::getch(), 0);  // the separate left arrow: 0, then its scan code
    EXPECT_EQ(pc::getch(), 0x4B);
    EXPECT_EQ(pc::getch(), 0);  // F1
    EXPECT_EQ(pc::getch(), 0x3B);
    EXPECT_EQ(pc::getch(), ' ');
    EXPECT_EQ(pc::getch(), 13);
    EXPECT_EQ(pc::kbhit(), 0);
}

TEST(Keyboard, GetchWaitsRetraceByRetrace) {
    std::deque<std::uint8_t> keys;
    auto log = PowerOnTestMachine(&keys);
    EXPECT_EQ(pc::kbhit(), 0);
    pc::KeyboardInterrupt(0x1F);  // S, typed before the wait
    EXPECT_EQ(pc::kbhit(), 1);
    EXPECT_EQ(pc::getch(), 's');
    EXPECT_EQ(pc::RetraceCount(), 0u);  // a waiting key costs no time
}

TEST(Keyboard, BufferHoldsFifteenKeys) {
    PowerOnTestMachine();
    for (int i = 0; i < 20; ++i) pc::KeyboardInterrupt(0x1E);
    int n = 0;
    while (pc::kbhit()) {
        pc::getch();
        ++n;
    }
    EXPECT_EQ(n, 15);
}
