// Keys from an input script, for any host: the script runs at the host's poll
// points and its shots are written from the screen as it shows then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/replay/script.h"

namespace host {

class ScriptedInput {
public:
    explicit ScriptedInput(Script script);

    // Loads the script at path; nothing, with the reason on standard error
    // and status set to the usage exit, when it cannot be read or parsed.
    static std::optional<ScriptedInput> Load(const std::string& path, int& status);

    // Appends the script's scan codes for this poll point and writes its shots.
    void Step(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes);

    bool Finished() const { return player_.Finished(); }

    // The script's checks of the game's state: see ScriptPlayer.
    std::size_t Checks() const { return player_.Checks(); }
    bool Checking() const { return player_.Checking(); }
    void Trace(std::string_view line) { player_.Trace(line); }
    const std::string& Difference() const { return player_.Difference(); }
    std::string Unreached() const { return player_.Unreached(); }
    std::size_t ChecksPassed() const { return player_.ChecksPassed(); }

private:
    ScriptPlayer player_;
    std::vector<std::string> shots_;
};

}  // namespace host
