// The window's events: closing, the render device's resets, and the keys,
// turned into the PC's scan codes apart from the host's own keys (Alt+Enter,
// F12, F10), which never reach the program.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

namespace host {

class Stats;
class Video;

class Events {
public:
    // stats: where key times go, or null.
    Events(Video& video, Stats* stats) : video_(video), stats_(stats) {}

    // Takes every event waiting. While a script is replayed the keyboard
    // plays no part, apart from the host's keys.
    void Pump(bool replaying);

    bool Quit() const { return quit_; }
    // Whether F12 was pressed since the last call.
    bool TakeShotRequest();
    // Whether F10 (start or stop a capture) was pressed since the last call.
    bool TakeCaptureToggle();
    // Appends the scan codes typed since the last hand-over, at the start
    // of this retrace.
    void HandOver(std::vector<std::uint8_t>& scanCodes, std::uint64_t retrace);

private:
    void OnKey(const SDL_KeyboardEvent& key, bool replaying);

    Video& video_;
    Stats* stats_;
    bool quit_ = false;
    bool shotWanted_ = false;
    bool captureToggled_ = false;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys held down
    std::vector<std::uint8_t> typed_;                  // bytes not yet handed over
};

}  // namespace host
