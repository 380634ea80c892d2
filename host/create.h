// The host the command line asks for, built by main and handed to the PC.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"

namespace host {

// Reads the command line and builds the host it asks for. Returns null when
// the program must end at once (help, version, bad option); status is then
// the exit status and the message has been printed. filesDir, when given,
// receives the directory the program's own files (the score file) belong in;
// empty for the current directory.
std::unique_ptr<Host> Create(int argc, char** argv, int& status, std::string* filesDir = nullptr);

}  // namespace host
