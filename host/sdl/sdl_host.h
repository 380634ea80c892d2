// The game in a window: picture, keys, pacing against the wall clock, speaker.
#pragma once

#include <memory>

#include "host/host.h"
#include "host/options.h"

namespace host {

// Opens SDL for these options. On failure (no video, bad input script)
// returns null with status set and the reason printed on standard error.
std::unique_ptr<Host> MakeSdlHost(const Options& options, int& status);

}  // namespace host
