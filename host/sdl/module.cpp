// The window module's one exported symbol, found by name when the game wants a window.
#include "host/modules.h"
#include "host/sdl/window_device.h"

namespace {

host::Device* OpenWindow(const host::WindowOptions& options, const host::Presentation& presentation,
                         std::string& error) {
    return host::MakeWindowDevice(options, presentation, error).release();
}

const host::WindowModule kModule{{host::kModuleInterface, SORUK_VERSION}, OpenWindow};

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::ModuleStamp* SorukWindowModule() {
    return &kModule.stamp;
}
