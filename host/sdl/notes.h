// The short notes the window shows the player over the picture ("SAVED
// SORUK-0001.PNG", "SOUND OFF", a word after each level), the marks of the
// holds, and the player's tables: what the session and the game tell the
// device, put in words.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/device.h"
#include "host/host.h"
#include "host/replay/replays.h"
#include "host/sdl/overlay.h"

namespace host {

// The note for a file the session saved or began for the player; empty for
// one the player is not told of.
std::string NoteOf(const SavedFile& file);

// The word after a level: "LEVEL 1: 3500 - 2ND ON THE TABLE" for an entry
// at rank, "PASSED: 3500" for a pass with no place, "1410 OF 3000: LEVEL 1
// AGAIN" for a fail.
std::string EntryNote(const TableEntry& entry, int rank);
std::string PassedNote(const TableEntry& entry);
std::string FailedNote(const TableEntry& entry, long mark);

// The tables as lines of text: all five levels side by side, an entry
// whose replay is kept marked with a star; or one level's table.
std::vector<std::string> AllTables(const std::vector<Listed>& tables);
std::vector<std::string> LevelTable(const std::vector<Listed>& tables, unsigned level);

class Notes {
public:
    // shown false: the player asked for no notes (the still marks and the
    // tables asked for stay).
    explicit Notes(bool shown) : shown_(shown) {}

    // The player turned the notes on or off.
    void Shown(bool shown) { shown_ = shown; }
    // Shows text in capitals from now (wall ns) for a while.
    void Note(const std::string& text, std::int64_t now);
    void Saved(const SavedFile& file, std::int64_t now);
    // The game's news: its sound turned, a level passed or failed, an entry
    // made (whose table then shows for a while).
    void Announced(const Announcement& news, std::int64_t now);
    // The player's tables as they stand.
    void Tables(const std::vector<Listed>& tables) { tables_ = tables; }
    // The player watches entry's replay: said with the first picture; over,
    // the still mark "REPLAY OVER" stands alone.
    void Watching(const TableEntry& entry, bool over);

    // What goes over the picture now: "PAUSED" (or "REPLAY OVER") in the
    // middle, the note (else "FAST" while the game is hurried) in the
    // corner, and the tables if the player holds them up, else those of a
    // new entry for a while.
    Overlay Current(std::int64_t now, bool paused, bool fast, bool tablesHeld);

private:
    void NoteFor(const std::string& text, std::int64_t now, std::int64_t forNs);

    bool shown_;
    std::string note_;
    std::int64_t until_ = 0;
    // A level passed: its word waits until it is known whether an entry
    // follows, which the name entry's end tells.
    std::optional<TableEntry> passed_;
    bool naming_ = false;
    std::vector<Listed> tables_;
    std::optional<TableEntry> entered_;  // the newest entry, its table shown until enteredUntil_
    int enteredRank_ = 0;
    std::int64_t enteredUntil_ = 0;
    std::string watching_;  // the note for the first picture
    bool over_ = false;
};

}  // namespace host
