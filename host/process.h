// Another run of this program, for work that must not hold up the game (a
// clip made from the keys played).
#pragma once

#include <string>
#include <vector>

namespace host {

// Starts this program's own binary with args (args[0] is its name) at the
// lowest priority, its output and input on /dev/null; its process id, or -1
// with the reason in why.
int SpawnSelf(const std::vector<std::string>& args, std::string& why);

// This process replaced by another run of its own binary on args (args[0]
// is its name), the window closed first by the caller. Returns only when it
// could not, with the reason.
std::string RunSelfInstead(const std::vector<std::string>& args);

// Whether the child has ended (waiting for it if wait), and its exit status.
bool ReapChild(int pid, bool wait, int& status);

// A file of this process's own in the temporary directory, made new:
// STEM-PID-XXXXXX. Empty, with why, if none can be made.
std::string MakeOwnTemporary(const std::string& stem, std::string& why);

// Removes what MakeOwnTemporary made for processes that are gone (a game
// killed while its clip was being made).
void RemoveDeadTemporaries(const std::string& stem);

}  // namespace host
