/*
 * Ties virtual time to the wall clock through one pair of starting points. WallOf sets the pair on
 * its first call, and WaitFor sleeps until the time it gives. A long delay moves the wall start
 * instead.
 */
#include "host/pacing.h"

#include <time.h>

#include <cerrno>

namespace host {

#ifndef _WIN32  // Windows: host/win/clock.cpp
std::int64_t WallNowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);  // what steady_clock reads, and what SleepUntil waits on
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepUntilNs(std::int64_t wallNs) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(wallNs / 1'000'000'000);
    at.tv_nsec = static_cast<long>(wallNs % 1'000'000'000);
    // The error is the return value, not errno.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
#endif

std::int64_t Pacer::WallOf(std::int64_t timeNs) {
    if (!started_) {
        started_ = true;
        wallStart_ = clock_.NowNs();
        virtualStart_ = timeNs;
    }
    // Started at wall 500 with virtual 200, virtual 260 is due at 560.
    return wallStart_ + (timeNs - virtualStart_);
}

bool Pacer::WaitFor(std::int64_t timeNs, const std::function<bool()>& between) {
    const std::int64_t deadline = WallOf(timeNs);
    std::int64_t now = clock_.NowNs();
    if (now - deadline > kStallNs) {
        // When 150 ms late, the start moves 150 ms on, so this moment counts as due now; between
        // is not called.
        wallStart_ += now - deadline;
        return true;
    }
    if (deadline > now) clock_.SleepUntil(deadline);
    return between();
}

}  // namespace host
