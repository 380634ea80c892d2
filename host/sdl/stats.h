// The window's figures for --stats: frame pacing, what the present calls
// cost, and key-to-screen: from a key's event to the present of the first
// frame that shows its effect.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

class Stats {
public:
    // A key went down at this wall time (when its event was stamped).
    void KeyDown(std::int64_t wallNs) { typedAt_.push_back(wallNs); }
    // The keys typed so far were handed to the program at the start of this
    // retrace. The game reads them in the frame it then composes, which is
    // shown in the scan-out after the next retrace: the frame shown after
    // this one still went to video memory before the game read them.
    void HandedOver(std::uint64_t retrace);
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
    struct Key {
        std::int64_t typedNs;
        std::uint64_t handedOver;  // the retrace at which the program got it
    };
    std::vector<std::int64_t> typedAt_;  // not yet handed over
    std::vector<Key> handed_;            // handed over, not yet shown
    std::vector<Present> presents_;
    std::vector<double> latenciesMs_;
};

}  // namespace host
