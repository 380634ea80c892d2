// The window's figures for --stats: frame pacing, what the present calls
// cost, and the latency of the keys.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class Stats {
public:
    // A key went down at this wall time (when its event was stamped).
    void KeyDown(std::int64_t wallNs) { typedAt_.push_back(wallNs); }
    // The keys typed so far were handed to the program.
    void HandedOver();
    // A picture went to the display at wallNs, in the scan-out after that
    // retrace; the present call took durationNs.
    void Presented(std::int64_t wallNs, std::int64_t durationNs, std::uint64_t retrace);

    // The figures, on standard error.
    void Print() const;

private:
    struct Present {
        std::int64_t wallNs;
        std::int64_t durationNs;
        std::uint64_t retrace;
    };
    std::vector<std::int64_t> typedAt_;  // not yet handed over
    std::vector<std::int64_t> seenAt_;   // handed over, not yet shown
    std::vector<Present> presents_;
    std::vector<double> latenciesMs_;
};

}  // namespace host
