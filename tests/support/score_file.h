// Score file records built byte by byte, independently of the game's code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soruk_test {

inline constexpr std::size_t kRecordBytes = 242;

struct Entry {
    std::string name;  // up to 20 bytes; the rest of the field is zero
    std::int32_t score = 0;
};

// One 242-byte record: marker, ten 20-byte names, ten little-endian scores.
inline std::string Record(std::uint16_t marker, const std::vector<Entry>& entries) {
    std::string r(kRecordBytes, '\0');
    r[0] = static_cast<char>(marker & 0xFF);
    r[1] = static_cast<char>(marker >> 8);
    for (std::size_t i = 0; i < entries.size() && i < 10; ++i) {
        const std::string& n = entries[i].name;
        for (std::size_t c = 0; c < n.size() && c < 20; ++c) r[2 + 20 * i + c] = n[c];
        const auto v = static_cast<std::uint32_t>(entries[i].score);
        for (int b = 0; b < 4; ++b)
            r[202 + 4 * i + static_cast<std::size_t>(b)] = static_cast<char>((v >> (8 * b)) & 0xFF);
    }
    return r;
}

inline std::uint16_t RecordMarker(const std::string& file, std::size_t index) {
    const auto* p = reinterpret_cast<const unsigned char*>(file.data() + index * kRecordBytes);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Name i of record index, up to its terminator or its 20 bytes.
inline std::string RecordName(const std::string& file, std::size_t index, std::size_t i) {
    const std::string field = file.substr(index * kRecordBytes + 2 + 20 * i, 20);
    return field.substr(0, field.find('\0'));
}

inline std::int32_t RecordScore(const std::string& file, std::size_t index, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(file.data() + index * kRecordBytes + 202 + 4 * i);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace soruk_test
