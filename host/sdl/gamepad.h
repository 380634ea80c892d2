// Gamepads through SDL's game-controller API, plugged in and out at any time.
// What they do reaches the game as the PC keys they are bound to.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <vector>

#include "host/bindings.h"

namespace host {

class Gamepads {
public:
    explicit Gamepads(const Bindings& bindings);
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
    bool started_ = false;
    std::vector<Pad> pads_;
    std::array<int, 256> holders_{};  // per PC key (make | extended << 7): inputs holding it
    bool next_ = false;
};

}  // namespace host
