// Clips are videos, and videos are made by the Linux build (there is no
// FFmpeg for Windows here): no second run is started.
#include "host/process.h"

namespace host {

int SpawnSelf(const std::vector<std::string>&, std::string& why) {
    why = "clips are made by the Linux build of the game (there is no video module for Windows)";
    return -1;
}

std::string RunSelfInstead(const std::vector<std::string>&) {
    return "the Windows build watches a replay with --watch LEVEL RANK";
}

bool ReapChild(int, bool, int& status) {
    status = 0;
    return true;
}

std::string MakeOwnTemporary(const std::string&, std::string& why) {
    why = "clips are made by the Linux build of the game";
    return {};
}

void RemoveDeadTemporaries(const std::string&) {}

}  // namespace host
