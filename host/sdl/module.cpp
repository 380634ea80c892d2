// The module's one entry point, found by name when the game wants a window.
#include "host/sdl/sdl_host.h"

extern "C" __attribute__((visibility("default"))) host::Host* SorukMakeSdlHost(const host::Options* options,
                                                                               int* status) {
    return host::MakeSdlHost(*options, *status).release();
}
