// The one host for tests inside the test process. It hands over scan codes
// when asked (a queue at the next poll, codes at a given retrace, keystrokes
// typed at every getch wait) and keeps what the machine showed, sounded,
// traced and asked.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/host.h"

namespace soruk_test {

// An announcement in a few words, for tests to compare: "sound off",
// "entry 1 3500 BOB (1)", "passed 2 2600/2500", "name 1 3500 (3)".
std::string Describe(const host::Announcement& said);

// Kept apart from the host, so that it outlives the machine's power-off.
struct FakeHostLog {
    std::uint64_t shows = 0;
    std::vector<std::uint64_t> pollRetraces;  // retrace number of each retrace-start poll
    std::vector<std::pair<std::int64_t, std::uint32_t>> speaker;
    std::vector<int> modes;
    // With keepShownDacs: the retrace count and the DAC at every Show.
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> shownDacs;
};

class FakeHost : public host::Host {
public:
    FakeHost() : log(std::make_shared<FakeHostLog>()) {}

    // One keystroke for a getch wait: make and break (with E0h for the separate keys).
    void Stroke(const std::string& name);
    // A keystroke for each character.
    void Type(const std::string& text);

    void Show(const host::Screen& screen) override;
    int Poll(const host::Moment& moment, const host::Screen& screen, std::vector<std::uint8_t>& scanCodes) override;
    void Speaker(std::int64_t timeNs, std::uint32_t divisor) override { log->speaker.emplace_back(timeNs, divisor); }
    void Mode(int mode) override;
    bool Tracing() const override { return tracing; }
    void Trace(std::string_view line) override { lines.emplace_back(line); }
    void Event(const host::Announcement& said) override {
        news.push_back(said);
        events.push_back(Describe(said));
    }

    std::shared_ptr<FakeHostLog> log;

    // Scan codes handed over at the next poll of any kind.
    std::deque<std::uint8_t>* queue = nullptr;
    // Scan codes that arrive at a given retrace start, whatever the program does.
    std::deque<std::pair<std::uint64_t, std::vector<std::uint8_t>>> early;
    // With answerGetch, every getch wait takes the next of strokes, or Enter
    // when none is left (rather than hang), and is recorded.
    bool answerGetch = false;
    std::deque<std::vector<std::uint8_t>> strokes;
    int keyWaits = 0;  // polls in which the program waited for a key
    int starved = 0;   // of those, how many found nothing left to type
    std::vector<std::uint64_t> waitRetraces;
    std::vector<std::vector<std::uint8_t>> waitScreens;  // video memory at each of those waits
    std::vector<std::vector<std::uint8_t>> waitDacs;     // and the DAC

    bool keepDacs = false;                                         // the DAC at each retrace start:
    std::map<std::uint64_t, std::array<std::uint8_t, 768>> dacAt;  // by retrace
    bool keepShownDacs = false;                                    // into log->shownDacs

    bool tracing = false;
    std::vector<std::string> lines;        // the trace
    std::vector<host::Announcement> news;  // what the game announced
    std::vector<std::string> events;       // and as Describe reads it
    bool printModes = false;               // "[mode 13]" on standard output at each mode set
};

// Powers a fresh machine on with a FakeHost; returns its log.
std::shared_ptr<FakeHostLog> PowerOnTestMachine(std::deque<std::uint8_t>* queue = nullptr);

// True when character cell (row, col) of the mode 13h screen shows ch: glyph
// pixels in colour, the rest of the cell in colour 0.
bool CellShows(int row, int col, std::uint8_t ch, std::uint8_t colour);
bool TextShows(int row, int col, const std::string& text, std::uint8_t colour);
// True when every pixel of the cell is colour 0.
bool CellBlank(int row, int col);

}  // namespace soruk_test
