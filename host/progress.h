// How far a long unattended run has come, on one line of a terminal that is
// rewritten in place: the retraces done (of all there are, when known), the
// speed against real time and the time left.
#pragma once

#include <cstdint>
#include <cstdio>

namespace host {

class Progress {
public:
    // Only a terminal gets the line: a file or a pipe gets nothing.
    static bool Wanted(std::FILE* out);

    // total: the retraces the run will play, 0 if not known; startNs: the
    // wall clock at the run's start.
    Progress(std::FILE* out, std::uint64_t total, std::int64_t startNs);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // At each retrace start: retraces played so far and the wall clock now.
    // Shown after the first half second, and a few times a second at most.
    void At(std::uint64_t retraces, std::int64_t nowNs);
    // The line is wiped, so that what follows starts on a clean one.
    void Done();

private:
    std::FILE* out_;
    std::uint64_t total_;
    std::int64_t startNs_;
    std::int64_t nextNs_;  // when the line may be written again
    bool shown_ = false;
};

}  // namespace host
