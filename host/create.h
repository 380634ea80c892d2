// The host the command line asks for, built by main and handed to the PC.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/replay/replays.h"

namespace host {

struct Options;

// The command line, read once.
struct Launch {
    enum class Verb {
        Play,        // a game, in the window or headless
        ListScores,  // --scores: main prints every table and ends
        Watch,       // --watch LEVEL RANK: main finds the entry's replay, which the window then plays
    };
    Verb verb = Verb::Play;
    int level = 0, rank = 0;  // --watch
    std::string filesDir;     // where the game's own files are (the score file); empty: the current directory
    std::string replay;       // set by main for Watch: the replay to play
    TableEntry watched;       // and the entry it is of
    ScoreFormat scores;       // set by main: the game's reader of its score file
    std::shared_ptr<const Options> options;  // what the host reads of the command line; none in a browser
    std::vector<std::string> args;           // the command line as given, for a run the menu starts instead
};

// Reads the command line. Nothing when the program must end at once (help,
// version, bad option, a settings file with a fault): status is then the exit
// status and the message has been given.
std::optional<Launch> ReadCommandLine(int argc, char** argv, int& status);

// Builds the host a launch asks for. Null with status set and the reason
// given when it cannot. filesDir receives the directory the game's own files
// are in for this run: the launch's, or a private one when a replay brings the
// score file it started with.
std::unique_ptr<Host> Create(const Launch& launch, int& status, std::string& filesDir);

}  // namespace host
