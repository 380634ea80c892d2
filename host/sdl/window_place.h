// Where and how the window was when the game last ended, kept for the next
// start in the player's state directory.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

struct WindowPlace {
    SDL_Rect windowed{};  // the window's place and size out of fullscreen
    int display = 0;
    bool fullscreen = false;
};

// $XDG_STATE_HOME/soruk/window, by default ~/.local/state/soruk/window
// (%LOCALAPPDATA%\soruk\window on Windows). Empty when there is no home.
std::string PlacePath();

// The place kept last time; false if there is none or the file says anything
// else than a place.
bool LoadPlace(WindowPlace& place);

// Keeps the place for the next start; a place that cannot be kept is said on
// standard error, and the game goes on.
void SavePlace(const WindowPlace& place);

}  // namespace host
