// The virtual clock. It moves only when the program waits; each move passes
// the scan-out of a new picture and the retrace starts on its way, and those
// are the moments the host sees.
#include "pc/clock.h"

#include <limits>
#include <vector>

#include "host/host.h"
#include "pc/internal.h"
#include "pc/keyboard.h"
#include "pc/speaker.h"
#include "pc/state.h"

namespace pc {
namespace {
using host::kSyncNs;
using host::kTimerHz;

std::int64_t now = 0;
std::uint64_t retraces = 0;  // retrace starts reached
std::uint64_t shownPeriod = std::numeric_limits<std::uint64_t>::max();
std::vector<std::uint8_t> arrived;

void RetraceStarts() {
    host::Host* h = detail::AttachedHost();
    if (h == nullptr) return;
    arrived.clear();
    const host::Moment moment{retraces, now, true, detail::WaitingForKey(), ProgramOwnsKeyboard()};
    const int request = h->Poll(moment, detail::CurrentScreen(), arrived);
    detail::HandlePoll(request, arrived);
    h->Polled(moment, detail::TheMachine());
}

// Runs the clock to target, showing each new scan-out as it is left and
// raising each retrace start on the way.
void AdvanceTo(std::int64_t target) {
    for (;;) {
        const std::uint64_t k = retraces;
        const std::int64_t scanout = k == 0 ? 0 : RetraceStartNs(k) + kSyncNs;
        if (shownPeriod != k && target > scanout) {
            if (now < scanout) now = scanout;
            shownPeriod = k;
            if (host::Host* h = detail::AttachedHost()) h->Show(detail::CurrentScreen());
        }
        const std::int64_t next = RetraceStartNs(k + 1);
        if (target < next) {
            if (target > now) now = target;
            return;
        }
        now = next;
        retraces = k + 1;
        const std::uint64_t putBacks = detail::PutBacks();
        RetraceStarts();
        // Put back at the poll: the clock stands where that state was kept,
        // at the end of a run to a retrace like this one.
        if (detail::PutBacks() != putBacks) return;
    }
}

bool InRetrace() {
    return retraces > 0 && now < RetraceStartNs(retraces) + kSyncNs;
}
}  // namespace

std::int64_t RetraceStartNs(std::uint64_t k) {
    return host::RetraceStartNs(k);
}

std::int64_t Now() {
    return now;
}
std::uint64_t RetraceCount() {
    return retraces;
}

std::int32_t clock() {
    // floor(t x 1 193 182 / 65 536) in whole seconds and the rest, free of overflow.
    const std::int64_t seconds = now / 1000000000;
    const std::int64_t rest = now % 1000000000;
    const std::int64_t scaled = seconds * kTimerHz + rest * kTimerHz / 1000000000;
    return static_cast<std::int32_t>(scaled / 65536);
}

void sleep(unsigned seconds) {
    AdvanceTo(now + static_cast<std::int64_t>(seconds) * 1000000000);
}

void RunToNextRetrace() {
    AdvanceTo(RetraceStartNs(retraces + 1));
}

namespace detail {

void ResetClock() {
    now = 0;
    retraces = 0;
    shownPeriod = std::numeric_limits<std::uint64_t>::max();
}

void ClockState(Archive& a) {
    a(now)(retraces)(shownPeriod);
}

// A read sees the bit as it is, then lets time run to its next change: the
// polling loops of a retrace wait then run exactly as written.
std::uint8_t ReadInputStatus() {
    const bool set = InRetrace();
    if (set)
        AdvanceTo(RetraceStartNs(retraces) + kSyncNs);
    else
        AdvanceTo(RetraceStartNs(retraces + 1));
    return set ? 0x08 : 0x00;
}

}  // namespace detail
}  // namespace pc
