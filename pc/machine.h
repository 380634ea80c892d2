// Power and the host: the virtual PC is one machine, as the real one was.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/host.h"

namespace pc {

// Switches a fresh machine on with this host: clock at 0, text mode, the
// system's keyboard handler, empty key buffer, speaker off, rand from 1.
// filesDirectory is where the program's own files (the score file) live until
// the next power-on; empty: the current directory.
void PowerOn(std::unique_ptr<host::Host> attached, std::string filesDirectory = {});

// The files directory given at power-on; empty: the current directory.
const std::string& FilesDirectory();

// Detaches and destroys the host (tests power the machine on again and again).
void PowerOff();

// The per-frame trace goes to the host when it keeps one.
bool Tracing();
void Trace(std::string_view line);
// What the game tells the host (see host::Announcement).
void Announce(const host::Announcement& news);

}  // namespace pc
