// The game in a window: the picture, the keys and pads, the speaker, the
// player's host keys, on SDL.
#pragma once

#include <memory>
#include <string>

#include "host/device.h"
#include "host/options.h"

namespace host {

// Opens SDL, the window and the sound for these options. On failure (no
// display, no renderer) returns null with the reason in error.
std::unique_ptr<Device> MakeWindowDevice(const WindowOptions& options, const Presentation& presentation,
                                         std::string& error);

}  // namespace host
