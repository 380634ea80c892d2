/*
 * Writes a one-line progress report over itself, with a carriage return and a clear to the line's
 * end. At does nothing until its next due time, then sets the virtual time played against the wall
 * time spent to get the speed and the time left; Done wipes the line if one is showing.
 */
#include "host/progress.h"

#include <unistd.h>

#include "host/host.h"

namespace host {
namespace {
constexpr std::int64_t kQuietNs = 500'000'000;  // a run shorter than this says nothing
constexpr std::int64_t kEveryNs = 250'000'000;
}  // namespace

bool Progress::Wanted(std::FILE* out) {
    return ::isatty(::fileno(out)) == 1;
}

Progress::Progress(std::FILE* out, std::uint64_t total, std::int64_t startNs)
    : out_(out), total_(total), startNs_(startNs), nextNs_(startNs + kQuietNs) {}

void Progress::At(std::uint64_t retraces, std::int64_t nowNs) {
    if (nowNs < nextNs_) return;
    // Counted from now, so a late call is not followed by a burst.
    nextNs_ = nowNs + kEveryNs;
    const double wall = double(nowNs - startNs_) / 1e9;
    const double played = double(RetraceStartNs(retraces)) / 1e9;
    const double speed = wall > 0 ? played / wall : 0;
    if (total_ > 0 && retraces <= total_) {
        // With 70 of 7000 retraces played after 1 s, about 99 s remain, shown as 1:39.
        const double left = speed > 0 ? (double(RetraceStartNs(total_)) / 1e9 - played) / speed : 0;
        const auto seconds = static_cast<long long>(left + 0.5);
        std::fprintf(out_, "\rsoruk: %llu of %llu retraces (%d%%), %.1f x real time, %lld:%02lld left\033[K",
                     static_cast<unsigned long long>(retraces), static_cast<unsigned long long>(total_),
                     static_cast<int>(100 * retraces / total_), speed, seconds / 60, seconds % 60);
    } else {
        std::fprintf(out_, "\rsoruk: %llu retraces, %.1f x real time\033[K", static_cast<unsigned long long>(retraces),
                     speed);
    }
    std::fflush(out_);
    shown_ = true;
}

void Progress::Done() {
    if (!shown_) return;
    std::fputs("\r\033[K", out_);
    std::fflush(out_);
    shown_ = false;
}

}  // namespace host
