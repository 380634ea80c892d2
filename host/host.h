// The boundary between the virtual PC and the outside world.
//
// The PC calls its host at the few moments where a single-threaded DOS program
// can be interrupted: when a new picture starts to scan out, at every retrace
// start and while the program waits for a typed key. Everything else (ports,
// BIOS, DOS) lives in pc/ and never sees which host runs it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// The machine's fixed facts, shared by the PC and every host.
inline constexpr int kScreenWidth = 320;  // mode 13h
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenBytes = kScreenWidth * kScreenHeight;
inline constexpr int kDacBytes = 256 * 3;
inline constexpr std::uint32_t kTimerHz = 1193182;  // the timer's input clock
// 800 x 449 dots at 25.175 MHz: retrace k (k >= 1) starts at k x this.
inline constexpr std::int64_t kRetraceNumeratorNs = 14368000000;  // / 1007
inline constexpr std::int64_t kRetraceDenominator = 1007;
inline constexpr double kRetraceMs = 1e-6 * static_cast<double>(kRetraceNumeratorNs) / kRetraceDenominator;

// When retrace k starts, in virtual ns; split so the product never
// overflows, however long the run.
constexpr std::int64_t RetraceStartNs(std::uint64_t k) {
    const auto d = static_cast<std::uint64_t>(kRetraceDenominator);
    const auto n = static_cast<std::uint64_t>(kRetraceNumeratorNs);
    return static_cast<std::int64_t>((k / d) * n + (k % d) * n / d);
}
// The vertical sync pulse: 2 lines of 800 dots.
inline constexpr std::int64_t kSyncNs = 63555;

// What the display shows: video memory and the DAC, as the program left them.
struct Screen {
    const std::uint8_t* vram;  // kScreenBytes, row-major palette indices
    const std::uint8_t* dac;   // kDacBytes: 256 x (red, green, blue), 6-bit levels
    int mode;                  // 0x13 graphics, 0x03 text
};

// Where the program stands when the host is polled.
struct Moment {
    std::uint64_t retrace;  // retrace starts since power-on (the first is 1)
    std::int64_t timeNs;    // virtual time since power-on
    bool atRetrace;         // a retrace has just started (else: a wait in getch)
    bool waitingForKey;     // the program blocks in getch with no key waiting
    bool gameKeyboard;      // interrupt 9 points at the program's own handler
};

// An entry of a level's high-score table: what makes it that entry.
struct TableEntry {
    unsigned level = 0;
    long score = 0;
    std::string name;  // as the table holds it: up to 13 characters of the game's, any 20 bytes of a file's
    friend bool operator==(const TableEntry&, const TableEntry&) = default;
};

// What the game tells its host as it happens, so that no host has to guess
// it from the screen, the files or the key waits. Never part of the trace.
struct Announcement {
    enum class Kind {
        LevelPassed,   // entry.level, entry.score, mark: the score reached the pass mark; the table follows
        LevelFailed,   // entry.level, entry.score, mark: it did not; the same level comes again
        NameEntry,     // entry.level, entry.score, rank: the table waits for the player's name
        NameEntered,   // entry (the name as typed), rank: the name entry is over; the table is written next
        Entry,         // entry, rank: the entry is in the table on disk
        Dropped,       // entry: the entry that fell off the table to make room for it
        TableReading,  // entry.level: the score file is about to be opened and read
        TableRead,     // entry.level, text: the bytes of the score file the game read, under its lock
        SoundOn,       // the S key turned the game's sound on
        SoundOff,      // or off
        Error,         // text: the game ends on an error of its own (it printed "Error: TEXT")
    };
    Kind kind = Kind::Error;
    TableEntry entry;
    int rank = 0;   // 1 to 10: the entry's place in its table
    long mark = 0;  // the level's pass mark
    std::string text;
};

// The machine's whole state, for a host that runs a frame ahead or puts the
// game back where it stood. Each call says why it could not, or is empty.
class Machine {
public:
    virtual ~Machine() = default;
    // Why the state cannot be kept here (outside play: a screen, a fade, the
    // name entry, the end of a level); empty when it can.
    virtual std::string Unkeepable() const = 0;
    virtual std::string Keep(std::vector<std::uint8_t>& state) = 0;
    // Never half done: a state that cannot be put back leaves the machine as it stood.
    virtual std::string PutBack(const std::vector<std::uint8_t>& state) = 0;
    // Runs the program on, unseen and unheard, until the next frame's picture
    // is in video memory, and gives that picture. The machine is left there:
    // the host puts back the state it kept before.
    virtual Screen RunAhead() = 0;
};

// Returned by Poll to let the program run on.
inline constexpr int kRunOn = -1;

class Host {
public:
    virtual ~Host() = default;

    // A new scan-out begins: show this picture.
    virtual void Show(const Screen& screen) = 0;

    // A retrace starts, or the program waits for a key. Pace against the wall
    // clock if this host does, and append the scan-code bytes (set 1) that
    // arrived. Returns kRunOn, or an exit status to end the program now.
    virtual int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) = 0;

    // The keys of the poll at a retrace start are in the machine: the host may
    // keep its state, put it back or run ahead on it.
    virtual void Polled(const Moment& moment, Machine& machine) {
        (void)moment;
        (void)machine;
    }

    // The speaker changes at virtual time timeNs: divisor of the 1 193 182 Hz
    // timer (channel 2), or 0 for silence.
    virtual void Speaker(std::int64_t timeNs, std::uint32_t divisor) = 0;

    // The video mode was set (0x13 shows the window, 0x03 hides it).
    virtual void Mode(int mode) = 0;

    // The game's per-frame trace, one JSON object a line.
    virtual bool Tracing() const { return false; }
    virtual void Trace(std::string_view line) { (void)line; }

    // Something the game did (see Announcement): a recording states its
    // entries, each entry keeps its replay, the devices tell the player.
    virtual void Event(const Announcement& news) { (void)news; }

    // The program ends with this status; release the window, audio and files.
    // Returns the status to exit with: another one if a file could not be
    // finished.
    virtual int Shutdown(int status) { return status; }
};

}  // namespace host
