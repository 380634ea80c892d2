#include "host/sdl/native.h"

#include <dlfcn.h>

#include <cstdlib>

namespace host {
namespace {

// Looked up in the libraries SDL already loaded, so the module needs neither
// their headers nor a link of its own.
void* Symbol(const char* library, const char* name) {
    void* handle = ::dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    return handle != nullptr ? ::dlsym(handle, name) : nullptr;
}

void (*connectionLost)() = nullptr;

int OnIoError(void* /*display*/) {
    if (connectionLost != nullptr) connectionLost();
    std::_Exit(1);
}

extern "C" void Silent(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void OnX11ConnectionLost(void (*lost)()) {
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(Symbol("libX11.so.6", "XSetIOErrorHandler"))) {
        connectionLost = lost;
        set(&OnIoError);
    }
}

void QuietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(Symbol("libasound.so.2", "snd_lib_error_set_handler"))) set(&Silent);
}

}  // namespace host
