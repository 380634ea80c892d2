// Gamepads through SDL's game-controller API, plugged in and out at any time.
// What they do reaches the game as the PC keys they are bound to.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/bindings.h"

namespace host {

// How many keys and buttons hold each PC key down: it goes down with the
// first and up with the last, so that letting go of the D-pad does not stop
// the archer while the stick or the keyboard still holds the same key.
class HeldKeys {
public:
    // Appends the key's make or break code where it changes; true if it went
    // down. A release with nothing holding it is passed on all the same.
    bool Set(KeyCode key, bool down, std::vector<std::uint8_t>& typed);

private:
    std::array<int, 256> holders_{};  // per PC key (make | extended << 7)
};

class Gamepads {
public:
    Gamepads(const Bindings& bindings, HeldKeys& held);
    Gamepads(const Gamepads&) = delete;
    Gamepads& operator=(const Gamepads&) = delete;
    ~Gamepads() { Close(); }

    // Opens the game-controller subsystem; pads already plugged in arrive as
    // events like those plugged in later.
    bool Start(std::string& error);
    void Close();

    // A controller event: appends the scan codes of the keys it presses or
    // releases. Returns how many keys went down.
    int Handle(const SDL_Event& event, std::vector<std::uint8_t>& typed);

    // Buttons bound to "next" went down since the last call.
    bool TakeNext();

    int Connected() const { return static_cast<int>(pads_.size()); }

private:
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
        std::array<bool, kPadInputs> held{};
    };

    int Set(Pad& pad, PadInput input, bool down, std::vector<std::uint8_t>& typed);
    int Axis(Pad& pad, int axis, int value, std::vector<std::uint8_t>& typed);
    Pad* Find(SDL_JoystickID id);

    const Bindings& bindings_;
    HeldKeys& held_;
    bool started_ = false;
    std::vector<Pad> pads_;
    bool next_ = false;
};

}  // namespace host
