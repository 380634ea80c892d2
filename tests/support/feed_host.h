// A test host that types keys whenever the program waits in getch, and keeps
// what the display showed at every retrace start.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/keys.h"
#include "pc/font.h"
#include "pc/vga.h"

namespace soruk_test {

class FeedHost : public host::Host {
public:
    // One keystroke: make and break (with E0h for the separate keys).
    void Stroke(const std::string& name) {
        const auto key = host::KeyByName(name);
        std::vector<std::uint8_t> codes;
        if (key->extended) codes.push_back(0xE0);
        codes.push_back(key->make);
        if (key->extended) codes.push_back(0xE0);
        codes.push_back(static_cast<std::uint8_t>(key->make | 0x80));
        strokes.push_back(codes);
    }
    void Type(const std::string& text) {
        for (char c : text) {
            const auto key = host::KeyForChar(c);
            strokes.push_back({key->make, static_cast<std::uint8_t>(key->make | 0x80)});
        }
    }

    void Show(const host::Screen&) override {}

    int Poll(const host::Moment& moment, const host::Screen& screen, std::vector<std::uint8_t>& scanCodes) override {
        if (moment.atRetrace && keepDacs) {
            auto& dac = dacAt[moment.retrace];
            for (int i = 0; i < 768; ++i) dac[static_cast<std::size_t>(i)] = screen.dac[i];
        }
        if (moment.atRetrace && !early.empty() && early.front().first == moment.retrace) {
            scanCodes.insert(scanCodes.end(), early.front().second.begin(), early.front().second.end());
            early.pop_front();
        }
        if (moment.waitingForKey) {
            ++keyWaits;
            waitRetraces.push_back(moment.retrace);
            const std::uint8_t* v = screen.vram;
            waitScreens.emplace_back(v, v + 64000);
            waitDacs.emplace_back(screen.dac, screen.dac + 768);
            if (strokes.empty()) {
                // Nothing left to type: end the wait with Enter rather than hang.
                ++starved;
                scanCodes.push_back(0x1C);
                scanCodes.push_back(0x9C);
            } else {
                const auto codes = strokes.front();
                strokes.pop_front();
                scanCodes.insert(scanCodes.end(), codes.begin(), codes.end());
            }
        }
        return host::kRunOn;
    }

    void Speaker(std::int64_t, std::uint32_t) override {}
    void Mode(int) override {}

    std::deque<std::vector<std::uint8_t>> strokes;
    int keyWaits = 0;  // polls in which the program waited for a key
    int starved = 0;   // of those, how many found nothing left to type
    std::vector<std::uint64_t> waitRetraces;
    std::vector<std::vector<std::uint8_t>> waitScreens;  // video memory at each of those waits
    std::vector<std::vector<std::uint8_t>> waitDacs;     // and the DAC
    // Scan codes that arrive at a given retrace start, whatever the program does.
    std::deque<std::pair<std::uint64_t, std::vector<std::uint8_t>>> early;
    bool keepDacs = false;
    std::map<std::uint64_t, std::array<std::uint8_t, 768>> dacAt;  // the DAC at each retrace start
};

// True when character cell (row, col) of the mode 13h screen shows ch: glyph
// pixels in colour, the rest of the cell in colour 0.
inline bool CellShows(int row, int col, std::uint8_t ch, std::uint8_t colour) {
    const std::uint8_t* v = pc::VideoMemory();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const bool on = (pc::Font8x8[ch][y] & (0x80 >> x)) != 0;
            if (v[(row * 8 + y) * 320 + col * 8 + x] != (on ? colour : 0)) return false;
        }
    return true;
}

inline bool TextShows(int row, int col, const std::string& text, std::uint8_t colour) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!CellShows(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), colour)) return false;
    return true;
}

// True when every pixel of the cell is colour 0.
inline bool CellBlank(int row, int col) {
    const std::uint8_t* v = pc::VideoMemory();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (v[(row * 8 + y) * 320 + col * 8 + x] != 0) return false;
    return true;
}

}  // namespace soruk_test
