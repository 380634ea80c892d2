// Keys from an input script, for any host: the script runs at the host's poll
// points and its shots are written from the screen as it shows then.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/script.h"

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

private:
    ScriptPlayer player_;
    std::vector<std::string> shots_;
};

}  // namespace host
