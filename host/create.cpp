// Builds the host the command line asks for.
#include "host/headless/headless_host.h"
#include "host/host.h"
#include "host/options.h"
#if __has_include("host/sdl/sdl_host.h")
#include "host/sdl/sdl_host.h"
#define SORUK_HAVE_SDL_HOST 1
#endif

#include <cstdio>

namespace host {

std::unique_ptr<Host> Create(int argc, char** argv, int& status) {
    const auto options = ParseOptions(argc, argv, status);
    if (!options) return nullptr;
    if (options->headless) return MakeHeadlessHost(*options, status);
#ifdef SORUK_HAVE_SDL_HOST
    return MakeSdlHost(*options, status);
#else
    std::fputs("soruk: this build has no window; use --headless\n", stderr);
    status = 1;
    return nullptr;
#endif
}

}  // namespace host
