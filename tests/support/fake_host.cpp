/*
 * Plays the keyboard and display for a machine that runs inside the test process.
 * PowerOnTestMachine hands a FakeHost to the machine and gives the test the shared log, which
 * Show, Poll and Mode then fill. Poll does most of the work: it records the screen and appends
 * scan codes from early, then queue, then one stroke if the program waits for a key. The cell
 * checks read video memory directly and need no host.
 */
#include "tests/support/fake_host.h"

#include <cstdio>

#include "host/replay/keys.h"
#include "pc/clock.h"
#include "pc/font.h"
#include "pc/machine.h"
#include "pc/vga.h"

namespace soruk_test {

std::string Describe(const host::Announcement& said) {
    using Kind = host::Announcement::Kind;
    const host::TableEntry& e = said.entry;
    const std::string entry = std::to_string(e.level) + " " + std::to_string(e.score) + " " + e.name;
    const std::string rank = " (" + std::to_string(said.rank) + ")";
    const std::string mark = std::to_string(e.level) + " " + std::to_string(e.score) + "/" + std::to_string(said.mark);
    switch (said.kind) {
        case Kind::LevelPassed:
            return "passed " + mark;
        case Kind::LevelFailed:
            return "failed " + mark;
        case Kind::NameEntry:
            return "name " + std::to_string(e.level) + " " + std::to_string(e.score) + rank;
        case Kind::NameEntered:
            return "named " + entry + rank;
        case Kind::Entry:
            return "entry " + entry + rank;
        case Kind::Dropped:
            return "dropped " + entry + rank;
        case Kind::TableReading:
            return "reading " + std::to_string(e.level);
        case Kind::TableRead:
            return "read " + std::to_string(e.level) + " " + std::to_string(said.text.size()) + " bytes";
        case Kind::SoundOn:
            return "sound on";
        case Kind::SoundOff:
            return "sound off";
        case Kind::Error:
            return "error " + said.text;
    }
    // Reached only when kind holds none of the values listed above.
    return "?";
}

// The break code is the make code with bit 7 set, and an extended key needs E0h before both: make
// 48h gives E0 48 E0 C8. The codes form one entry, so a single getch wait takes the whole stroke.
void FakeHost::Stroke(const std::string& name) {
    const auto key = host::KeyByName(name);
    std::vector<std::uint8_t> codes;
    if (key->extended) codes.push_back(0xE0);
    codes.push_back(key->make);
    if (key->extended) codes.push_back(0xE0);
    codes.push_back(static_cast<std::uint8_t>(key->make | 0x80));
    strokes.push_back(codes);
}

// One entry per character, so a three-letter text answers three getch waits. No shift codes are
// sent.
void FakeHost::Type(const std::string& text) {
    for (char c : text) {
        const auto key = host::KeyForChar(c);
        strokes.push_back({key->make, static_cast<std::uint8_t>(key->make | 0x80)});
    }
}

void FakeHost::Show(const host::Screen& screen) {
    ++log->shows;
    if (keepShownDacs) log->shownDacs.emplace_back(pc::RetraceCount(), std::vector(screen.dac, screen.dac + 768));
}

int FakeHost::Poll(const host::Moment& moment, const host::Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (moment.atRetrace) log->pollRetraces.push_back(moment.retrace);
    if (moment.atRetrace && keepDacs) {
        auto& dac = dacAt[moment.retrace];
        for (int i = 0; i < 768; ++i) dac[static_cast<std::size_t>(i)] = screen.dac[i];
    }
    // Only the front entry is compared, and for equality, so entries must stand in rising retrace
    // order; one whose retrace has gone by holds back those behind it.
    if (moment.atRetrace && !early.empty() && early.front().first == moment.retrace) {
        scanCodes.insert(scanCodes.end(), early.front().second.begin(), early.front().second.end());
        early.pop_front();
    }
    if (queue != nullptr)
        while (!queue->empty()) {
            scanCodes.push_back(queue->front());
            queue->pop_front();
        }
    if (answerGetch && moment.waitingForKey) {
        ++keyWaits;
        waitRetraces.push_back(moment.retrace);
        waitScreens.emplace_back(screen.vram, screen.vram + 64000);
        waitDacs.emplace_back(screen.dac, screen.dac + 768);
        if (strokes.empty()) {
            ++starved;
            scanCodes.push_back(0x1C);
            scanCodes.push_back(0x9C);
        } else {
            // A copy, since pop_front destroys the element.
            const auto codes = strokes.front();
            strokes.pop_front();
            scanCodes.insert(scanCodes.end(), codes.begin(), codes.end());
        }
    }
    return host::kRunOn;
}

void FakeHost::Mode(int mode) {
    log->modes.push_back(mode);
    if (printModes) std::printf("[mode %02X]", mode);
}

std::shared_ptr<FakeHostLog> PowerOnTestMachine(std::deque<std::uint8_t>* queue) {
    auto h = std::make_unique<FakeHost>();
    h->queue = queue;
    // Copied before the move below, which leaves h null.
    auto log = h->log;
    pc::PowerOn(std::move(h));
    return log;
}

bool CellShows(int row, int col, std::uint8_t ch, std::uint8_t colour) {
    const std::uint8_t* v = pc::VideoMemory();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Bit 7 of a font row is the leftmost pixel.
            const bool on = (pc::Font8x8[ch][y] & (0x80 >> x)) != 0;
            // Cell (1, 2) at y 3, x 4 is offset (8 + 3) * 320 + 16 + 4 = 3540. With colour 0 every
            // glyph matches a blank cell.
            if (v[(row * 8 + y) * 320 + col * 8 + x] != (on ? colour : 0)) return false;
        }
    return true;
}

bool TextShows(int row, int col, const std::string& text, std::uint8_t colour) {
    // An empty text passes at once. Nothing wraps at the right edge, so the text has to fit in the
    // 40 columns.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!CellShows(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), colour)) return false;
    return true;
}

bool CellBlank(int row, int col) {
    const std::uint8_t* v = pc::VideoMemory();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            if (v[(row * 8 + y) * 320 + col * 8 + x] != 0) return false;
    return true;
}

}  // namespace soruk_test
