// The host the command line asks for, built by main and handed to the PC.
#pragma once

#include <memory>

#include "host/host.h"

namespace host {

// Reads the command line and builds the host it asks for. Returns null when
// the program must end at once (help, version, bad option); status is then
// the exit status and the message has been printed.
std::unique_ptr<Host> Create(int argc, char** argv, int& status);

}  // namespace host
