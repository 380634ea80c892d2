// The wall clock and the waits of a live game on Windows: the performance
// counter, and a high-resolution waitable timer, since Sleep keeps to the
// system tick (15.6 ms by default), longer than a retrace.
#include <windows.h>

#include "host/pacing.h"

namespace host {
namespace {

std::int64_t CounterFrequency() {
    LARGE_INTEGER f{};
    ::QueryPerformanceFrequency(&f);
    return f.QuadPart;
}

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

// One timer for the thread that paces; where the high-resolution kind is
// missing (before Windows 10 1803), an ordinary one at a 1 ms system tick.
HANDLE Timer() {
    thread_local HANDLE timer = [] {
        HANDLE t = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
        if (t == nullptr) {
            ::timeBeginPeriod(1);
            t = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        }
        return t;
    }();
    return timer;
}

}  // namespace

std::int64_t WallNowNs() {
    static const std::int64_t frequency = CounterFrequency();
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::int64_t c = now.QuadPart;
    return c / frequency * 1'000'000'000 + c % frequency * 1'000'000'000 / frequency;
}

void SleepUntilNs(std::int64_t wallNs) {
    const std::int64_t wait = wallNs - WallNowNs();
    if (wait <= 0) return;
    HANDLE timer = Timer();
    LARGE_INTEGER due{};
    due.QuadPart = -(wait / 100);  // relative, in 100 ns units
    if (timer != nullptr && ::SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) {
        ::WaitForSingleObject(timer, INFINITE);
        return;
    }
    ::Sleep(static_cast<DWORD>(wait / 1'000'000));
}

}  // namespace host
