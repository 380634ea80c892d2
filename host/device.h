// What a platform gives a game: a clock, keys in, the picture and the speaker
// out, and the player's requests. The session (host/session.h) does all the
// rest the same way everywhere: replays, recordings, checks, traces,
// captures, pacing and every ending.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/pacing.h"
#include "host/replay/replays.h"

namespace host {

// What the device hands in at a poll point.
struct DeviceInput {
    explicit DeviceInput(std::vector<std::uint8_t>& keys) : scanCodes(keys) {}
    std::vector<std::uint8_t>& scanCodes;  // the keys that arrived (set 1); only at retrace starts
    bool replaying = false;                // given: a script plays, the player's keys are not the game's
    bool quit = false;                     // the player closed the game
    bool shot = false;                     // a screenshot is wanted
    bool capture = false;                  // a video starts or stops
    bool clip = false;                     // the last 30 seconds are wanted as a video
    bool saveRecording = false;            // the keys played so far are wanted now
    // With quit: the player chose an entry's replay to watch in the menu
    // (its level and rank), or ended one watched (level 0, back to a game).
    int watchLevel = -1, watchRank = 0;
    // The player's holds, as they stand (not as events):
    bool paused = false;  // the game stands still: no retraces, no sound, the keys kept for later
    bool fast = false;    // the game runs as fast as it goes: no pacing, no sound
    // Given: the session is holding the game (paused) and polls only for the
    // player's requests; keys typed meanwhile are handed over afterwards.
    bool holding = false;
};

// What the session tells a device of the files it keeps for the player.
struct SavedFile {
    enum class Kind {
        Shot,           // the player's screenshot (a script's shots are not told)
        VideoStarted,   // a video the player started is being written to path
        Video,          // and is stopped: path is being finished
        ClipStarted,    // the last half minute is being made into path
        Clip,           // and is written
        Recording,      // the keys played so far, as saveRecording asked
        Replay,         // an entry's replay is kept in path
        ReplayRemoved,  // the replay of an entry that dropped off its table is gone
    };
    Kind kind = Kind::Shot;
    std::string path;  // as the session named it (relative to the current directory, or absolute)
    bool ok = true;    // false: it could not be made, and why says why
    std::string why;
};

class Device : public WallClock {
public:
    // A player is there: virtual time is paced against the device's clock
    // and, once a replay is over, the keys are the player's. Otherwise the run
    // goes as fast as the CPU goes on a script's keys alone.
    virtual bool Live() const = 0;

    // NowNs and SleepUntil: the device's wall clock, which the session paces on.

    // A poll point of the program, after the pacing.
    virtual void Poll(const Moment& moment, const Screen& screen, DeviceInput& input) = 0;

    // A new scan-out begins; period is the retrace that started it.
    virtual void Show(const Screen& screen, std::uint64_t period) = 0;
    // The video mode was set (0x13 graphics, 0x03 text).
    virtual void Mode(int mode) = 0;
    // The speaker changes at virtual time timeNs, due at wallNs on the
    // device's clock (0 when the run is not paced).
    virtual void Speaker(std::int64_t timeNs, std::int64_t wallNs, std::uint32_t divisor) = 0;

    // A picture the player or a script named: false with the reason if it
    // could not be kept.
    virtual bool Picture(const std::string& file, const Screen& screen, std::string& why) = 0;

    // The game's trace lines, for a device that shows them itself.
    virtual bool Tracing() const { return false; }
    virtual void Trace(std::string_view line) { (void)line; }

    // What the game announced, as it happens (between polls): the name
    // entry begins and ends, a level is passed or failed, an entry is made
    // or dropped, the sound is turned. A device knows what the game is doing
    // from these alone.
    virtual void Announced(const Announcement& news) { (void)news; }

    // A file the session wrote or began for the player, or removed.
    virtual void Saved(const SavedFile& file) { (void)file; }

    // The player's tables as they stand, each entry with its replay: once the
    // device is attached, and again after each entry the game makes.
    virtual void Tables(const std::vector<Listed>& tables) { (void)tables; }

    // The player watches this entry's replay (--watch); over: the replay has
    // ended, and the game stands on its last picture until the player closes it.
    virtual void Watching(const TableEntry& entry, bool over) {
        (void)entry;
        (void)over;
    }

    // The run ends: release the window, the sound, the page.
    virtual void Close() = 0;

    // Set by the session: what must be saved when the device has to end the
    // process at once (its display went away).
    std::function<void()> lastWords;
};

}  // namespace host
