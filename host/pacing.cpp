#include "host/pacing.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace host {

std::int64_t WallNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Pacer::Pacer()
    : Pacer(Clock{WallNowNs, [](std::int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }}) {}

Pacer::Pacer(Clock clock) : clock_(std::move(clock)) {}

std::int64_t Pacer::WallOf(std::int64_t timeNs) {
    if (!started_) {
        started_ = true;
        wallStart_ = clock_.now();
        virtualStart_ = timeNs;
    }
    return wallStart_ + (timeNs - virtualStart_);
}

bool Pacer::WaitFor(std::int64_t timeNs, const std::function<bool()>& between) {
    const std::int64_t deadline = WallOf(timeNs);
    std::int64_t now = clock_.now();
    if (now - deadline > kStallNs) {
        wallStart_ += now - deadline;
        return true;
    }
    while (deadline - now > kSpinNs) {
        clock_.sleep(std::min(deadline - now - kSpinNs, kNapNs));
        if (!between()) return false;
        now = clock_.now();
    }
    while (clock_.now() < deadline) {
    }
    return true;
}

}  // namespace host
