// The display the window goes on: that the player can see it at all, and an
// orderly end when the connection to it breaks.
#pragma once

#include <string>

#include "host/device.h"

namespace host {

// Why the window cannot be shown, or empty. Without a display SDL would fall
// back to a driver that shows nothing and the game would run unseen: only a
// driver the player named may do that. Asked before SDL's video starts
// (started false) and again once it has, of the driver it took.
std::string NoVisibleDisplay(bool started);

// Lets SDL try only the displays the environment names (unless the player
// named a driver).
void TryNamedDisplays();

// Why SDL's video did not start.
std::string VideoDidNotStart();

// On X (SDL's video started), a lost connection to the server ends the
// process at once with an error, after the device's lastWords; until
// StopWatching(device).
void WatchConnection(Device* device);
void StopWatching(const Device* device);

}  // namespace host
