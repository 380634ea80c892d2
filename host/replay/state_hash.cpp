/*
 * Writes hashes as fixed-width text and folds a screen's memory, DAC and mode into one value, each
 * part continuing from the hash so far.
 */
#include "host/replay/state_hash.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace host {

std::string StateHash::Format(std::uint64_t value) {
    // Sixteen digits and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

std::uint64_t StateHash::OfScreen(const Screen& screen) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    const auto add = [&h](const std::uint8_t* bytes, std::size_t n) {
        std::size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            // Little-endian, one load where the machine is so.
            std::uint64_t word = 0;
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&word, bytes + i, 8);
            else
                for (int b = 7; b >= 0; --b) word = word << 8 | bytes[i + static_cast<std::size_t>(b)];
            // One multiply per word, so the result differs from Add's byte-wise hash; another step
            // or order would no longer match screen hashes already in scripts.
            h = (h ^ word) * kPrime;
        }
        for (; i < n; ++i) h = (h ^ bytes[i]) * kPrime;
        // Multiplying carries differences only upward: a change in bits 56 to 63 of the last word
        // would stay there without this shift.
        h ^= h >> 29;  // the last steps' high bits reach the low ones
    };
    add(screen.vram, kScreenBytes);
    add(screen.dac, kDacBytes);
    const std::uint8_t mode = static_cast<std::uint8_t>(screen.mode);
    add(&mode, 1);
    return h;
}

}  // namespace host
