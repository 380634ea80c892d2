// A small IMAGES directory for the game's tests: every picture the game loads,
// each a plain block of one colour, with sizes the rules are pinned against.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/pcxwrite.h"

namespace soruk_test {

struct Picture {
    int width;
    int height;
    std::uint8_t colour;
};

// Colours of the fixture pictures; digit d is drawn in kDigit + d.
inline constexpr std::uint8_t kStatus = 1;
inline constexpr std::uint8_t kBow1 = 2;
inline constexpr std::uint8_t kBow2 = 3;
inline constexpr std::uint8_t kTarget = 4;
inline constexpr std::uint8_t kBonus = 5;
inline constexpr std::uint8_t kPenalty = 6;
inline constexpr std::uint8_t kFrog = 7;
inline constexpr std::uint8_t kArrow = 8;
inline constexpr std::uint8_t kExplosion = 10;
inline constexpr std::uint8_t kFrogInGame = 11;  // the game colour nearest to the frog's own
inline constexpr std::uint8_t kDigit = 16;
inline constexpr std::uint8_t kScreen = 40;

// The target is 25 wide: its lane runs from column 12 to 308.
inline const std::map<std::string, Picture>& Pictures() {
    static const std::map<std::string, Picture> pictures = [] {
        std::map<std::string, Picture> p = {
            {"INTRO.PCX", {16, 8, kScreen}},    {"BRIEF1.PCX", {16, 8, kScreen}},
            {"BRIEF2.PCX", {16, 8, kScreen}},   {"BRIEF3.PCX", {16, 8, kScreen}},
            {"BRIEF4.PCX", {16, 8, kScreen}},   {"BOW_1.PCX", {20, 30, kBow1}},
            {"BOW_2.PCX", {20, 30, kBow2}},     {"TARGET.PCX", {25, 15, kTarget}},
            {"POSTARG.PCX", {25, 15, kBonus}},  {"NEGTARG.PCX", {25, 15, kPenalty}},
            {"FROG.PCX", {21, 13, kFrog}},      {"ARROW.PCX", {5, 10, kArrow}},
            {"STATUS.PCX", {320, 30, kStatus}}, {"EXPLODE.PCX", {21, 15, kExplosion}},
        };
        for (int d = 0; d < 10; ++d) p[std::to_string(d) + ".PCX"] = {8, 10, static_cast<std::uint8_t>(kDigit + d)};
        return p;
    }();
    return pictures;
}

// Which target file's palette it is: entry 255 tells them apart.
enum class Mark { Target, Bonus, Penalty, Other };

// 8-bit levels. Colours 0 to 63 are all different; entry 255 marks the file.
inline std::vector<std::uint8_t> FixturePalette(Mark mark) {
    std::vector<std::uint8_t> pal(768, 0);
    for (int i = 1; i < 64; ++i) {
        pal[3 * i] = static_cast<std::uint8_t>((i & 3) * 84);
        pal[3 * i + 1] = static_cast<std::uint8_t>(((i >> 2) & 3) * 84);
        pal[3 * i + 2] = static_cast<std::uint8_t>(((i >> 4) & 3) * 84);
    }
    const int m = static_cast<int>(mark);
    pal[3 * 255] = static_cast<std::uint8_t>(m * 60);
    return pal;
}

// The frog's own palette: its colour kFrog is the fixture's colour kFrogInGame.
inline std::vector<std::uint8_t> FrogPalette() {
    std::vector<std::uint8_t> pal(768, 0);
    const auto game = FixturePalette(Mark::Other);
    for (int c = 0; c < 3; ++c) pal[3 * kFrog + c] = game[3 * kFrogInGame + c];
    return pal;
}

// What a fixture file should be instead of the normal picture.
enum class Fault { Missing, Broken };

// Writes dir/IMAGES with every picture, except the ones named in faults.
inline void WriteImages(const std::string& dir, const std::map<std::string, Fault>& faults = {}) {
    namespace fs = std::filesystem;
    const fs::path images = fs::path(dir) / "IMAGES";
    fs::create_directories(images);
    for (const auto& [name, pic] : Pictures()) {
        const auto fault = faults.find(name);
        if (fault != faults.end()) {
            if (fault->second == Fault::Broken) {
                // A header that promises a picture, then nothing.
                std::ofstream out(images / name, std::ios::binary);
                out << "\x0a\x05\x01\x08garbage";
            }
            continue;
        }
        Mark mark = Mark::Other;
        if (name == "TARGET.PCX") mark = Mark::Target;
        if (name == "POSTARG.PCX") mark = Mark::Bonus;
        if (name == "NEGTARG.PCX") mark = Mark::Penalty;
        const auto pal = name == "FROG.PCX" ? FrogPalette() : FixturePalette(mark);
        const std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pic.width * pic.height), pic.colour);
        tools::WritePcx((images / name).string(), pic.width, pic.height, pixels, pal);
    }
}

}  // namespace soruk_test
