/*
 * Decides from the environment and SDL's current driver whether a window could be seen, and words
 * the reason when it could not. A driver named in SDL_VIDEODRIVER switches these checks off. On
 * X11 it also registers a handler that ends the process when the connection breaks, after the
 * watched device's last words.
 */
#include "host/sdl/display.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "host/options.h"
#include "host/sdl/native.h"

namespace host {

namespace {

// The one window of the process, for Xlib's lost-connection call.
Device* watched = nullptr;

// A variable set to nothing counts as not set.
bool Named(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
}

std::string CannotOpenDisplay() {
    std::string which;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (Named(variable)) which += std::string(which.empty() ? "" : ", ") + variable + "=" + SDL_getenv(variable);
    return "cannot open a window: the display cannot be opened (" + which + ")";
}

[[noreturn]] void DisplayLost() {
    // _Exit runs no destructors and need not flush streams, so the last words and the flush of
    // standard output have to come first.
    std::fprintf(stderr, "soruk: the connection to the display was lost\n");
    if (watched != nullptr && watched->lastWords) watched->lastWords();
    std::fflush(stdout);
    // Not exit: the destructors would talk to the dead connection again.
    std::_Exit(kExitError);
}

}  // namespace

std::string NoVisibleDisplay(bool started) {
#ifdef _WIN32
    (void)started;
    return {};  // a Windows desktop is always there
#endif
    if (Named("SDL_VIDEODRIVER")) return {};
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY"))
        return "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    // Before SDL's video starts, only the variables can be judged. Afterwards a driver other than
    // x11 or wayland means that SDL fell back to one the player would not see.
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!started || (driver != nullptr && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0)))
        return {};
    return CannotOpenDisplay();
}

void TryNamedDisplays() {
#ifndef _WIN32  // Windows has its one driver
    // The hint is read when SDL's video starts, so this has to run before that. With both
    // variables set the list is "x11,wayland", and X11 is tried first.
    if (Named("SDL_VIDEODRIVER")) return;
    std::string drivers = Named("DISPLAY") ? "x11" : "";
    if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
#endif
}

std::string VideoDidNotStart() {
    return Named("SDL_VIDEODRIVER") ? std::string("cannot open a window: ") + SDL_GetError() : CannotOpenDisplay();
}

void WatchConnection(Device* device) {
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") != 0) return;
    // Set before the handler goes in, so that DisplayLost finds the device from the start.
    watched = device;
    OnX11ConnectionLost(&DisplayLost);
}

void StopWatching(const Device* device) {
    // Another device's watch is left alone. The handler is not withdrawn here; without a watched
    // device it ends the process with no last words.
    if (watched == device) watched = nullptr;
}

}  // namespace host
