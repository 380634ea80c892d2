// The virtual clock: retraces, ticks and sleeps.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

TEST(Clock, RetraceWaitFromScanoutEndsAtTheNextStart) {
    auto log = PowerOnTestMachine();
    for (std::uint64_t k = 1; k <= 5; ++k) {
        WaitVerticalRetraceStart();
        EXPECT_EQ(pc::RetraceCount(), k);
    }
    // Each wait shows one new scan-out: what the program drew before it.
    EXPECT_EQ(log->shows, 5u);
    EXPECT_EQ(log->pollRetraces, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
}

TEST(Clock, RetraceWaitDuringARetraceLetsItRunOut) {
    PowerOnTestMachine();
    pc::RunToNextRetrace();  // the clock now stands at the start of retrace 1
    ASSERT_EQ(pc::RetraceCount(), 1u);
    ASSERT_EQ(pc::Now(), pc::RetraceStartNs(1));
    ASSERT_TRUE(pc::inp(0x3DA) & 0x08);  // in retrace; the read runs it to its end
    pc::PowerOn(nullptr);
    pc::RunToNextRetrace();
    WaitVerticalRetraceStart();
    EXPECT_EQ(pc::RetraceCount(), 2u);
}

TEST(Clock, RetracesComeAt70Hz) {
    // 800 x 449 dots at 25.175 MHz.
    EXPECT_EQ(pc::RetraceStartNs(1), 14268123);
    EXPECT_EQ(pc::RetraceStartNs(1007), 14368000000);
    EXPECT_EQ(pc::RetraceStartNs(70086), 999995678252);
    // No overflow after days of retraces.
    EXPECT_EQ(pc::RetraceStartNs(1007ull * 1000000), 14368000000ll * 1000000);
}

TEST(Clock, TicksFollowVirtualTime) {
    PowerOnTestMachine();
    EXPECT_EQ(pc::clock(), 0);
    pc::sleep(1);
    EXPECT_EQ(pc::clock(), 18);  // 18.2065 a second
    pc::sleep(17);
    EXPECT_EQ(pc::clock(), 327);  // floor(18 x 1193182 / 65536)
    pc::PowerOn(nullptr);
    // 16380 ticks, the level-5 limit, fall between these two retraces.
    for (int i = 0; i < 63055; ++i) pc::RunToNextRetrace();
    EXPECT_EQ(pc::clock(), 16379);
    pc::RunToNextRetrace();
    EXPECT_EQ(pc::clock(), 16380);
}

TEST(Clock, SleepPassesEveryRetraceOnTheWay) {
    auto log = PowerOnTestMachine();
    pc::sleep(3);
    // 3 s / 14.268 ms = 210.26: 210 retrace starts.
    EXPECT_EQ(pc::RetraceCount(), 210u);
    EXPECT_EQ(log->pollRetraces.size(), 210u);
}
