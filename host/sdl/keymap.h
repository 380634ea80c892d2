// SDL's physical key positions as the PC keyboard's scan codes (set 1).
#pragma once

#include <SDL_scancode.h>

#include <optional>
#include <string>

#include "host/replay/keys.h"

namespace host {

// The make code of the key at this position, with E0h where the PC sends
// one; nothing for keys the PC keyboard does not have.
std::optional<KeyCode> PcKey(SDL_Scancode scancode);

// The name the settings give the key as a window's key (host.ACTION): its
// script name, or f11, f12 and pause; empty for a key with none.
std::string HostKeyName(SDL_Scancode scancode);

}  // namespace host
