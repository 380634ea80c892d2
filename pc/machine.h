// Power and the host: the virtual PC is one machine, as the real one was.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "host/host.h"

namespace pc {

// Switches a fresh machine on with this host: clock at 0, text mode, the
// system's keyboard handler, empty key buffer, speaker off, rand from 1.
void PowerOn(std::unique_ptr<host::Host> attached);

// The same with the host the command line asks for. Ends the program (help,
// version, bad option) when there is nothing to run.
void PowerOn(int argc, char** argv);

// Detaches and destroys the host (tests power the machine on again and again).
void PowerOff();

// The attached host; the machine must be on.
host::Host& Host();

// The per-frame trace goes to the host when it keeps one.
bool Tracing();
void Trace(std::string_view line);

}  // namespace pc
