// The window module's one exported symbol, found by name when the game wants a window.
#include <SDL.h>

#include "host/modules.h"
#include "host/sdl/window_device.h"

namespace {

host::Device* OpenWindow(const host::WindowOptions& options, const host::Presentation& presentation,
                         std::string& error) {
    return host::MakeWindowDevice(options, presentation, error).release();
}

// SDL shows a message box without a window and without SDL_Init.
bool ShowError(const char* text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "SORUK", text, nullptr) == 0;
}

const host::WindowModule kModule{{host::kModuleInterface, SORUK_VERSION}, OpenWindow, ShowError};

}  // namespace

extern "C" __attribute__((visibility("default"))) const host::ModuleStamp* SorukWindowModule() {
    return &kModule.stamp;
}
