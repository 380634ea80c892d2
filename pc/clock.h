// The one virtual clock: retraces, BIOS ticks and waits.
//
// Time moves only when the program waits (polls the retrace bit, sleeps or
// waits for a key), so a run is determined by its keys alone.
#pragma once

#include <cstdint>

namespace pc {

// Retrace k (k >= 1) starts at k x host::kRetraceNumeratorNs / host::kRetraceDenominator.
std::int64_t RetraceStartNs(std::uint64_t k);

// Virtual nanoseconds since power-on.
std::int64_t Now();

// Retrace starts since power-on.
std::uint64_t RetraceCount();

// BIOS ticks since power-on: floor(t x 1 193 182 / 65 536), t in seconds.
std::int32_t clock();

// Lets the given number of seconds pass.
void sleep(unsigned seconds);

// Runs the clock to the next retrace start (the wait of getch).
void RunToNextRetrace();

}  // namespace pc
