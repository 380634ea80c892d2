// The pacing of virtual time against the wall clock, on a clock of the test's
// own: no SDL, no real waiting.
#include "host/pacing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Wall time moves by what is slept, and a little at every look.
struct FakeClock {
    std::int64_t now = 5'000'000'000;
    std::vector<std::int64_t> naps;
    host::Pacer::Clock Clock() {
        return {[this] { return now += 100; },
                [this](std::int64_t ns) {
                    naps.push_back(ns);
                    now += ns;
                }};
    }
};

constexpr std::int64_t kPeriod = 14'268'123;

TEST(Pacer, EachRetraceIsDueItsVirtualDistanceAfterTheFirst) {
    FakeClock wall;
    host::Pacer pacer(wall.Clock());
    const std::int64_t start = pacer.WallOf(1000);
    int calls = 0;
    for (int k = 1; k <= 5; ++k) {
        ASSERT_TRUE(pacer.WaitFor(1000 + k * kPeriod, [&] { return ++calls, true; }));
        const std::int64_t due = start + k * kPeriod;
        EXPECT_GE(wall.now, due) << k;
        EXPECT_LT(wall.now, due + 10'000) << k;  // only the fake clock's own steps late
    }
    // It naps at most a millisecond at a time, asking the waiter after each.
    ASSERT_FALSE(wall.naps.empty());
    EXPECT_EQ(calls, static_cast<int>(wall.naps.size()));
    for (std::int64_t nap : wall.naps) {
        EXPECT_GT(nap, 0);
        EXPECT_LE(nap, host::Pacer::kNapNs);
    }
}

TEST(Pacer, TheWaiterCanEndTheWait) {
    FakeClock wall;
    host::Pacer pacer(wall.Clock());
    pacer.WallOf(0);
    int calls = 0;
    EXPECT_FALSE(pacer.WaitFor(10 * kPeriod, [&] { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);
}

TEST(Pacer, AfterAStallItCarriesOnFromNowInsteadOfRacing) {
    FakeClock wall;
    host::Pacer pacer(wall.Clock());
    const std::int64_t start = pacer.WallOf(0);
    wall.now += 2'000'000'000;  // the process was stopped for two seconds
    ASSERT_TRUE(pacer.WaitFor(kPeriod, [] { return true; }));
    EXPECT_TRUE(wall.naps.empty());
    const std::int64_t resumed = wall.now;
    // The next retrace is a period after the late one, not two seconds ago.
    ASSERT_TRUE(pacer.WaitFor(2 * kPeriod, [] { return true; }));
    EXPECT_GE(wall.now, resumed + kPeriod - 1'000);
    EXPECT_GT(pacer.WallOf(2 * kPeriod), start + 2 * kPeriod + 1'900'000'000);
}

TEST(Pacer, ALittleLateIsCaughtUpAtOnce) {
    FakeClock wall;
    host::Pacer pacer(wall.Clock());
    const std::int64_t start = pacer.WallOf(0);
    wall.now += 3 * kPeriod;  // late, but well short of a stall
    ASSERT_TRUE(pacer.WaitFor(kPeriod, [] { return true; }));
    EXPECT_TRUE(wall.naps.empty());
    EXPECT_EQ(pacer.WallOf(kPeriod), start + kPeriod);  // the schedule is kept
}

}  // namespace
