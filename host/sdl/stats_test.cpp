// The window's statistics, fed by hand.
#include "host/sdl/stats.h"

#include <gtest/gtest.h>

#include <string>

// Key-to-screen ends at the first frame that can show the key: the game reads
// it in the frame after the retrace it was handed over at, and that frame is
// shown in the scan-out after the next retrace.
TEST(Stats, KeyToScreenEndsAtTheFirstFrameComposedAfterTheKeyWasRead) {
    host::Stats stats;
    stats.Presented(0, 100'000, 9, true);
    stats.KeyDown(1'000'000);
    stats.HandedOver(10);
    stats.Presented(15'000'000, 100'000, 10, true);  // composed before the game read the key
    stats.Presented(29'000'000, 100'000, 11, true);  // the first to show it
    stats.KeyDown(30'000'000);                       // handed over only at retrace 13
    stats.Presented(43'000'000, 100'000, 12, true);
    // A key that changed nothing on the screen: its frame, not drawn again,
    // is on the screen at the moment it was due.
    stats.HandedOver(13);
    stats.Unchanged(58'000'000, 13, true);
    stats.Unchanged(72'000'000, 14, false);
    stats.KeyDown(80'000'000);  // never handed over: not counted
    testing::internal::CaptureStderr();
    stats.Print();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("4 frames presented, 2 unchanged frames not drawn again"), std::string::npos) << err;
    EXPECT_NE(err.find("in play: 4 of 5 frames presented"), std::string::npos) << err;
    EXPECT_NE(err.find("key-to-screen, from a key's event to the first frame that shows its effect: "
                       "median 35.00 ms, worst 42.00 ms (2 keys)"),
              std::string::npos)
        << err;
}
