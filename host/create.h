// The host the command line asks for, built by main and handed to the PC.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// --scores and --watch LEVEL RANK need the score file read before a game
// runs, which only the game can: Create returns null with status 0 and this
// filled, and main looks the table up. For --watch, main then calls Create
// again with replay set to the entry's replay, which the window plays.
struct ScoreLookup {
    bool list = false;  // --scores
    int level = 0;      // --watch LEVEL RANK
    int rank = 0;
    std::string replay;  // filled by main for the second call
};

// Reads the command line and builds the host it asks for. Returns null when
// the program must end at once (help, version, bad option); status is then
// the exit status and the message has been printed. filesDir, when given,
// receives the directory the program's own files (the score file) belong in;
// empty for the current directory. lookup, when given, takes --scores and
// --watch (see ScoreLookup).
std::unique_ptr<Host> Create(int argc, char** argv, int& status, std::string* filesDir = nullptr,
                             ScoreLookup* lookup = nullptr);

// The score file in the files directory, as the game will find it; empty if
// there is none, or none the game could have written (longer than
// kLargestScoreFile: a recording does not carry it).
inline constexpr std::uintmax_t kLargestScoreFile = 3000;
std::string ReadScoreFile(const std::string& filesDir);

// An entry's replays in the files directory, oldest first.
std::vector<std::string> ReplaysOf(const std::string& filesDir, unsigned level, long score, const std::string& name);

}  // namespace host
