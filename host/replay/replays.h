// Each table entry's replay, kept in replays/ beside the score file: named for
// the entry and when it was made ("L1-3500-BOB-20261225-013012.txt"), found
// again by that name alone, and removed when its entry drops off the table.
// Every host lists, keeps and drops them here.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// The game's score file, in its files directory.
inline constexpr const char* kScoreFile = "SORUK.SCR";

// The replays' folder of a files directory (empty: the current one).
std::string ReplaysDirectory(const std::string& filesDir);

// The file name an entry's replay gets when made at local time when; n > 1
// for the n-th of the same entry in one second. The name is spelt so that
// no other entry's name can be read from it: letters and digits stay, a
// space is "_", any other byte "%XX".
std::string ReplayFileName(const TableEntry& entry, const std::tm& when, int n = 1);

// The entry a replay's file name is for; nothing if it is not such a name
// (a temporary, a file of the player's).
std::optional<TableEntry> ReplayEntryOf(const std::string& fileName);

// The entry's replays in the files directory, oldest first: regular files
// only, whose names are for exactly this entry.
std::vector<std::string> ReplaysOf(const std::string& filesDir, const TableEntry& entry);

// Makes the replays' folder and saves the entry's replay under the first free
// name for now: save(path, why) writes it. The path, or empty with why set.
std::string KeepReplay(const std::string& filesDir, const TableEntry& entry,
                       const std::function<bool(const std::string& path, std::string& why)>& save, std::string& why);

// Removes what a replay's writer that died left half-written (NAME.tmpPID of
// a process that is gone); a live writer's are kept.
void RemoveDeadWrites(const std::string& filesDir);

// An entry fell off its table: its oldest replay goes (the one the table held
// longest). The path removed, or empty if it had none.
std::string DropReplay(const std::string& filesDir, const TableEntry& entry);

// An entry as a table lists it: its rank (1 to 10) and its replay, if kept.
struct Listed {
    TableEntry entry;
    int rank = 0;
    std::string replay;  // empty: none kept
};

// The score file's reader, which only the game has (engine/hiscore.h), handed
// to the host by main.
struct ScoreFormat {
    // Every entry of every table, by level and then rank; no replays.
    std::vector<Listed> (*read)(const std::string& bytes) = nullptr;
    // Empty if the bytes are a score file the game could have written; else
    // what is wrong with them, in a few words.
    std::string (*fault)(const std::string& bytes) = nullptr;
};

// The score file in the files directory, as the game will find it; empty if
// there is none. The game reads a file of any length; one longer than
// kLargestScoreFile is a recording's business only where the game reads it.
inline constexpr std::uintmax_t kLargestScoreFile = 16u << 20;
std::string ReadScoreFile(const std::string& filesDir);

// Every entry of every table in the files directory with its replay. Equal
// entries (level, score and name) stand newest first in a table: the newest
// replay goes to the first of them, the oldest to the last.
std::vector<Listed> ListTables(const std::string& filesDir, const ScoreFormat& format);

}  // namespace host
