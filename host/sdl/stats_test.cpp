// The window's statistics, fed by hand.
#include "host/sdl/stats.h"

#include <gtest/gtest.h>

#include <string>

// Key-to-screen ends at the first frame that can show the key: the game reads
// it in the frame after the retrace it was handed over at, and that frame is
// shown in the scan-out after the next retrace.
TEST(Stats, KeyToScreenEndsAtTheFirstFrameComposedAfterTheKeyWasRead) {
    host::Stats stats;
    stats.Presented(0, 100'000, 9);
    stats.KeyDown(1'000'000);
    stats.HandedOver(10);
    stats.Presented(15'000'000, 100'000, 10);  // composed before the game read the key
    stats.Presented(29'000'000, 100'000, 11);  // the first to show it
    stats.KeyDown(30'000'000);                 // never handed over: not counted
    stats.Presented(43'000'000, 100'000, 12);
    testing::internal::CaptureStderr();
    stats.Print();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("4 frames presented"), std::string::npos) << err;
    EXPECT_NE(err.find("key-to-screen median 28.00 ms, worst 28.00 ms (1 keys)"), std::string::npos) << err;
}
