// Virtual time paced against the wall clock: the retrace at virtual time t is
// due at the wall time of the first retrace plus t's distance from it.
#pragma once

#include <cstdint>
#include <functional>

namespace host {

// A wall clock to pace on, in steady nanoseconds. An interface, not a pair of
// std::functions: the browser's sleep unwinds the stack, and nothing of the
// C++ library may stand between the game and that sleep.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual std::int64_t NowNs() = 0;
    // Sleeps to this wall time (or a little past).
    virtual void SleepUntil(std::int64_t wallNs) = 0;
};

// The host's wall clock: steady nanoseconds.
std::int64_t WallNowNs();
// Sleeps to this time on it (an absolute deadline: no drift, and a signal
// only resumes the same sleep).
void SleepUntilNs(std::int64_t wallNs);

class Pacer {
public:
    static constexpr std::int64_t kStallNs = 100'000'000;  // this late, catching up would only race

    explicit Pacer(WallClock& clock) : clock_(clock) {}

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
    WallClock& clock_;
    bool started_ = false;
    std::int64_t wallStart_ = 0;
    std::int64_t virtualStart_ = 0;
};

}  // namespace host
