// The heavy parts (the window, the video encoder) are modules of their own,
// loaded only when a run wants them, so that a headless game never maps SDL
// or FFmpeg.
#pragma once

#include <string>

namespace host {

// The entry point of a module found beside the binary, in the library
// directory relative to it, or in the installed one. Null when none has it,
// with the reason in why. A module is never closed: its code must outlive
// whatever it made.
void* ModuleEntry(const char* module, const char* entry, std::string& why);

}  // namespace host
