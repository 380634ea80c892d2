// A running hash of the game's state as its trace shows it, frame by frame:
// two runs with the same hash at a retrace played the same game up to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace host {

class StateHash {
public:
    // 64-bit FNV-1a over every trace line so far, each ended by a newline.
    void Add(std::string_view line) {
        for (unsigned char c : line) value_ = (value_ ^ c) * kPrime;
        value_ = (value_ ^ '\n') * kPrime;
    }
    std::uint64_t Value() const { return value_; }

    // Sixteen lower-case hex digits, as scripts write it.
    static std::string Format(std::uint64_t value);

    // What the player sees: video memory, the DAC and the mode, eight bytes
    // at a step (a check hashes the whole screen, so it must be quick).
    static std::uint64_t OfScreen(const Screen& screen);

private:
    static constexpr std::uint64_t kPrime = 0x100000001b3ull;
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

// The screen's hash at one poll, made the first time a check asks for it:
// a replay's checks and the new recording's fall on the same retraces.
class ScreenHash {
public:
    explicit ScreenHash(const Screen& screen) : screen_(screen) {}
    std::uint64_t Value() const {
        if (!value_) value_ = StateHash::OfScreen(screen_);
        return *value_;
    }

private:
    const Screen& screen_;
    mutable std::optional<std::uint64_t> value_;
};

// Retraces between two checks in a recorded script: about a second.
inline constexpr std::uint64_t kCheckInterval = 70;

}  // namespace host
