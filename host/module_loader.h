// The heavy parts (the window, the video encoder) are modules of their own,
// loaded only when a run wants them, so that a headless game never maps SDL
// or FFmpeg.
#pragma once

#include <string>

#include "host/modules.h"

namespace host {

// The table of a module found beside the binary, in the library directory
// relative to it, or in the installed one, once its stamp is this build's.
// Null when none has it or it is from another build, with the reason in
// why. A module is never closed: its code must outlive whatever it made.
const ModuleStamp* OpenModule(const char* module, const char* entry, std::string& why);

template <typename Table>
const Table* OpenModuleTable(const char* module, const char* entry, std::string& why) {
    return reinterpret_cast<const Table*>(OpenModule(module, entry, why));
}

}  // namespace host
