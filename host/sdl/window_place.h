// Where and how the window was when the game last ended, kept for the next
// start in the player's state directory.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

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
// else than a place (a number out of range, a size of nothing or less).
bool LoadPlace(WindowPlace& place);

// A monitor as it is now: all of it, and the part windows may take (no panels).
struct Monitor {
    SDL_Rect bounds{}, usable{};
};

// Where a window opens, given the place kept last time and the monitors there
// are now. A kept position counts only with the place's middle on a monitor,
// and is moved in whole onto its usable part; placed false: none, the window
// is centred on display as at a first start. A kept size too large for that
// monitor shrinks to the largest whole multiple of the window at 1x (320 x
// pictureHeight) that fits. The size not kept is width x height.
struct Opening {
    SDL_Rect rect{};
    bool placed = false;
};
Opening FitPlace(const SDL_Rect& kept, bool keepSize, bool keepPosition, int width, int height, int pictureHeight,
                 const std::vector<Monitor>& monitors, int display);

// Keeps the place for the next start; a place that cannot be kept is said on
// standard error, and the game goes on.
void SavePlace(const WindowPlace& place);

}  // namespace host
