// Power and the host: the virtual PC is one machine, as the real one was.
#pragma once

#include <memory>
#include <string_view>

#include "host/host.h"

namespace pc {

// Switches a fresh machine on with this host: clock at 0, text mode, the
// system's keyboard handler, empty key buffer, speaker off, rand from 1.
void PowerOn(std::unique_ptr<host::Host> attached);

// Detaches and destroys the host (tests power the machine on again and again).
void PowerOff();

// The per-frame trace goes to the host when it keeps one.
bool Tracing();
void Trace(std::string_view line);

}  // namespace pc
