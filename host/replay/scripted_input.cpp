/*
 * Connects a script's player to a host: Load parses the file, then each Step plays one poll point
 * and writes the shots it asked for from the screen passed in.
 */
#include "host/replay/scripted_input.h"

#include <cstdio>
#include <utility>

#include "host/media/png.h"
#include "host/options.h"

namespace host {

ScriptedInput::ScriptedInput(Script script) : player_(std::move(script)) {}

std::optional<ScriptedInput> ScriptedInput::Load(const std::string& path, int& status) {
    Script script;
    std::string error;
    if (!LoadScript(path, script, error)) {
        std::fprintf(stderr, "soruk: %s\n", error.c_str());
        status = kExitUsage;
        return std::nullopt;
    }
    return ScriptedInput(std::move(script));
}

void ScriptedInput::Step(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    // The player only appends, so shots left from the last poll would be written again. A picture
    // that fails to write is reported and the run goes on.
    shots_.clear();
    player_.Step(moment, scanCodes, shots_);
    for (const auto& file : shots_) {
        std::string why;
        if (!WriteScreenPng(file, screen, &why))
            std::fprintf(stderr, "soruk: cannot write the picture %s: %s\n", file.c_str(), why.c_str());
    }
}

}  // namespace host
