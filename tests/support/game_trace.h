// Reading the game's trace lines: the sprite arrays and the plain fields.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/run.h"

namespace soruk_test {

// Every integer inside the array value of a field, in order, flattened.
inline std::vector<long> TraceInts(const std::string& line, const std::string& field) {
    std::vector<long> out;
    const std::string key = "\"" + field + "\":[";
    const auto at = line.find(key);
    if (at == std::string::npos) return out;
    int depth = 0;
    const char* p = line.c_str() + at + key.size() - 1;
    do {
        if (*p == '[') {
            ++depth;
            ++p;
        } else if (*p == ']') {
            --depth;
            ++p;
        } else if (*p == '-' || (*p >= '0' && *p <= '9')) {
            char* end = nullptr;
            out.push_back(std::strtol(p, &end, 10));
            p = end;
        } else {
            ++p;
        }
    } while (depth > 0 && *p != '\0');
    return out;
}

// One element of a sprite array: Active, X, Y, then what the array carries.
struct SpriteRow {
    long Active = 0, X = 0, Y = 0, VelocityX = 0, VelocityY = 0, SpriteSpec1 = 0;
};

inline SpriteRow TraceSprite(const std::string& line, const std::string& field, int index) {
    const auto v = TraceInts(line, field);
    SpriteRow s;
    if (field == "Arrow") {
        s.Active = v.at(3 * index);
        s.X = v.at(3 * index + 1);
        s.Y = v.at(3 * index + 2);
    } else if (field == "Explosion") {
        s.Active = v.at(4 * index);
        s.X = v.at(4 * index + 1);
        s.Y = v.at(4 * index + 2);
        s.SpriteSpec1 = v.at(4 * index + 3);
    } else {
        s.Active = v.at(6 * index);
        s.X = v.at(6 * index + 1);
        s.Y = v.at(6 * index + 2);
        s.VelocityX = v.at(6 * index + 3);
        s.VelocityY = v.at(6 * index + 4);
        s.SpriteSpec1 = v.at(6 * index + 5);
    }
    return s;
}

inline long Field(const std::string& line, const std::string& name) {
    return soruk_test::TraceInt(line, name);
}

// The trace lines of one level, in order (a level played again shows up as
// a second run starting at frame 1; run counts those, from 0).
inline std::vector<std::string> LevelLines(const std::vector<std::string>& trace, long level, int run = 0) {
    std::vector<std::string> out;
    int seen = -1;
    for (const auto& line : trace) {
        if (Field(line, "Level") != level) continue;
        if (Field(line, "frame") == 1) ++seen;
        if (seen == run) out.push_back(line);
    }
    return out;
}

// Script lines: the intro and the first briefing, up to the first frame.
inline const char* const kToLevel1 =
    "until getch\n"
    "tap enter\n"
    "until getch\n"
    "tap enter\n"
    "until play\n";

// The equals key passes the level; an empty name goes into the table and
// the next briefing is dismissed.
inline const char* const kPassLevel =
    "tap equals\n"
    "until getch\n"
    "tap enter\n"
    "until getch\n"
    "tap enter\n"
    "until play\n";

}  // namespace soruk_test
