// Virtual time paced against the wall clock: the retrace at virtual time t is
// due at the wall time of the first retrace plus t's distance from it.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

// The host's wall clock: steady nanoseconds.
std::int64_t WallNowNs();
// Sleeps to this time on it (an absolute deadline: no drift, and a signal
// only resumes the same sleep).
void SleepUntilNs(std::int64_t wallNs);

class Pacer {
public:
    struct Clock {
        std::function<std::int64_t()> now;             // wall nanoseconds
        std::function<void(std::int64_t)> sleepUntil;  // sleeps to this wall time (or a little past)
    };
    static constexpr std::int64_t kStallNs = 100'000'000;  // this late, catching up would only race

    Pacer();  // on the steady clock
    explicit Pacer(Clock clock);

    // The wall time at which virtual time timeNs is due; the first call
    // starts the clock.
    std::int64_t WallOf(std::int64_t timeNs);

    // Waits for the wall time of virtual time timeNs in one sleep to that
    // deadline, with no spinning, then calls between; false if between is.
    // After a stall (a dragged window, a suspended process) it carries on
    // from now instead.
    bool WaitFor(std::int64_t timeNs, const std::function<bool()>& between);

    // The next call starts the clock again: after a pause or a fast stretch
    // the game goes on from now rather than hurry or wait to catch up.
    void Restart() { started_ = false; }

private:
    Clock clock_;
    bool started_ = false;
    std::int64_t wallStart_ = 0;
    std::int64_t virtualStart_ = 0;
};

}  // namespace host
