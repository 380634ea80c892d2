// The pacing of virtual time against the wall clock, on a clock of the test's
// own: no SDL, no real waiting.
#include "host/pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// Wall time moves to where a sleep ends (a little past, as a real timer
// wakes), and a little at every look.
struct FakeClock final : host::WallClock {
    std::int64_t now = 5'000'000'000;
    std::vector<std::int64_t> sleeps;  // the deadlines slept to
    int looks = 0;
    std::int64_t NowNs() override { return ++looks, now += 100; }
    void SleepUntil(std::int64_t until) override {
        sleeps.push_back(until);
        now = std::max(now, until + 50'000);
    }
};

constexpr std::int64_t kPeriod = 14'268'123;

TEST(Pacer, EachRetraceIsDueItsVirtualDistanceAfterTheFirst) {
    FakeClock wall;
    host::Pacer pacer(wall);
    const std::int64_t start = pacer.WallOf(1000);
    int calls = 0;
    for (int k = 1; k <= 5; ++k) {
        wall.looks = 0;
        ASSERT_TRUE(pacer.WaitFor(1000 + k * kPeriod, [&] { return ++calls, true; }));
        const std::int64_t due = start + k * kPeriod;
        // One sleep, to the deadline itself: a wake-up's lateness is not
        // carried into the next deadline, and nothing spins.
        ASSERT_EQ(wall.sleeps.size(), static_cast<std::size_t>(k));
        EXPECT_EQ(wall.sleeps.back(), due) << k;
        EXPECT_GE(wall.now, due) << k;
        EXPECT_LE(wall.looks, 1) << k;
    }
    EXPECT_EQ(calls, 5);  // the waiter, once after each sleep
}

TEST(Pacer, TheWaiterCanEndTheWait) {
    FakeClock wall;
    host::Pacer pacer(wall);
    pacer.WallOf(0);
    int calls = 0;
    EXPECT_FALSE(pacer.WaitFor(10 * kPeriod, [&] { return ++calls > 1; }));
    EXPECT_EQ(calls, 1);
}

TEST(Pacer, AfterAStallItCarriesOnFromNowInsteadOfRacing) {
    FakeClock wall;
    host::Pacer pacer(wall);
    const std::int64_t start = pacer.WallOf(0);
    wall.now += 2'000'000'000;  // the process was stopped for two seconds
    ASSERT_TRUE(pacer.WaitFor(kPeriod, [] { return true; }));
    EXPECT_TRUE(wall.sleeps.empty());
    const std::int64_t resumed = wall.now;
    // The next retrace is a period after the late one, not two seconds ago.
    ASSERT_TRUE(pacer.WaitFor(2 * kPeriod, [] { return true; }));
    EXPECT_GE(wall.now, resumed + kPeriod - 1'000);
    EXPECT_GT(pacer.WallOf(2 * kPeriod), start + 2 * kPeriod + 1'900'000'000);
}

TEST(Pacer, ALittleLateIsCaughtUpAtOnce) {
    FakeClock wall;
    host::Pacer pacer(wall);
    const std::int64_t start = pacer.WallOf(0);
    wall.now += 3 * kPeriod;  // late, but well short of a stall
    ASSERT_TRUE(pacer.WaitFor(kPeriod, [] { return true; }));
    EXPECT_TRUE(wall.sleeps.empty());
    EXPECT_EQ(pacer.WallOf(kPeriod), start + kPeriod);  // the schedule is kept
}

}  // namespace
