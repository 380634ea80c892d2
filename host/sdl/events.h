// The window's events: closing, the render device's resets, the keys and the
// gamepads, turned into the PC's scan codes as the bindings say, apart from
// the host's own keys (Alt+Enter, and as bound F1, F12, F10, F9, F2, Pause,
// Tab held), which never reach the program.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/bindings.h"
#include "host/host.h"
#include "host/sdl/gamepad.h"

namespace host {

class Menu;
class Stats;
class Video;

class Events {
public:
    // stats: where key times go, or null.
    Events(Video& video, Stats* stats, const Bindings& bindings)
        : video_(video), stats_(stats), bindings_(bindings), pads_(bindings, held_) {}

    // Opens the gamepads (SDL's video must be on); false with the reason if
    // there can be none, and the keyboard alone plays.
    bool StartPads(std::string& error) { return pads_.Start(error); }
    void Close() { pads_.Close(); }

    // Takes every event waiting. While a script is replayed the keyboard
    // plays no part, apart from the host's keys.
    void Pump(bool replaying);

    bool Quit() const { return quit_; }
    // The quit was Esc on a watched replay, not the window closed.
    bool WatchEnded() const { return watchEnded_; }
    // The player paused the game (the Pause key, a pad's Guide), until the
    // next press.
    bool PausedByPlayer() const { return paused_; }
    // Tab (or a pad's fast button) is held: the game runs as fast as it goes.
    bool FastHeld() const { return fast_ || pads_.FastHeld(); }
    // F2 shows the tables: while it is held, or from a tap to the next press.
    bool TablesShown() const { return tablesShown_; }
    // A replay is watched: Esc ends the run; no other key plays.
    void SetWatching(bool on) { watching_ = on; }
    // The window has the keyboard's focus (it is taken to have it until SDL
    // says it lost it: a bare X server may never say it was given it).
    bool Focused() const { return focused_; }
    // The game asks for a name: the pad's D-pad picks letters.
    void SetNameEntry(bool on) { pads_.SetNameEntry(on); }
    // The game's menu: while it is open every press but F12 and Alt+Enter
    // is its own (the mouse too), and reaches neither the game nor a
    // recording.
    void SetMenu(Menu* menu) { menu_ = menu; }
    void MenuShown(bool open) { pads_.SetMenu(open); }
    // Whether F1 or a pad's menu button asked to open or close it since the last call.
    bool TakeMenuToggle();
    // Whether F12 was pressed since the last call.
    bool TakeShotRequest();
    // Whether F10 (start or stop a capture) was pressed since the last call.
    bool TakeCaptureToggle();
    // Whether F9 (the last half minute as a clip) was pressed since the last call.
    bool TakeClipRequest();
    // Appends the scan codes typed since the last hand-over, at the start
    // of this retrace.
    void HandOver(std::vector<std::uint8_t>& scanCodes, const Moment& moment);

private:
    void OnKey(const SDL_KeyboardEvent& key, bool replaying);
    bool OnMenuKey(const SDL_KeyboardEvent& key);
    void OnMouse(const SDL_Event& event);
    void Host(HostAction action, Uint32 timestamp);
    bool MenuOpen() const;
    void OnPad(const SDL_Event& event, bool replaying);
    void Stamp(Uint32 timestamp);

    Video& video_;
    Stats* stats_;
    const Bindings& bindings_;
    HeldKeys held_;  // shared by the keyboard and the pads
    Gamepads pads_;
    bool quit_ = false;
    bool watchEnded_ = false;
    bool shotWanted_ = false;
    bool captureToggled_ = false;
    bool clipWanted_ = false;
    bool menuToggled_ = false;
    Menu* menu_ = nullptr;
    bool paused_ = false;
    bool fast_ = false;
    bool tablesShown_ = false;
    Uint32 tablesSince_ = 0;  // when the press that showed them came
    bool watching_ = false;
    bool focused_ = true;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys held down
    std::vector<std::uint8_t> typed_;                  // bytes not yet handed over
};

}  // namespace host
