// Gamepads through SDL's game-controller API, plugged in and out at any time.
// What they do reaches the game as the PC keys they are bound to.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string_view>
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
    // How many times a button bound to this host action went down since the
    // last call; and whether one bound to fast is held.
    int TakePresses(HostAction action);
    bool FastHeld() const { return fastHeld_ > 0; }
    // While the menu is open it takes the pads' presses itself: no button
    // presses its binding, and each press is kept for TakePressed.
    void SetMenu(bool on) { menu_ = on; }
    std::vector<PadInput> TakePressed();

    // The game asks for a name (or no longer does): while it does, the D-pad
    // picks the letters (NameEntry below) instead of pressing its keys.
    void SetNameEntry(bool on);

    int Connected() const { return static_cast<int>(pads_.size()); }

private:
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
        std::array<bool, kPadInputs> held{};
        std::array<bool, kPadInputs> naming{};  // went down to pick a letter
        std::array<bool, kPadInputs> taken{};   // went down to the menu
    };

    int Set(Pad& pad, PadInput input, bool down, std::vector<std::uint8_t>& typed);
    bool Name(PadInput input, std::vector<std::uint8_t>& typed);
    int Axis(Pad& pad, int axis, int value, std::vector<std::uint8_t>& typed);
    Pad* Find(SDL_JoystickID id);

    const Bindings& bindings_;
    HeldKeys& held_;
    bool started_ = false;
    std::vector<Pad> pads_;
    bool next_ = false;
    std::array<int, kHostActions> presses_{};
    int fastHeld_ = 0;
    bool menu_ = false;
    std::vector<PadInput> pressed_;
    // The name being entered: the letter at the cursor is typed at once as a
    // candidate, and replaced through Backspace while up and down go on, so
    // that the game shows it and a recording holds only ordinary keys.
    bool naming_ = false;
    int letter_ = 0;       // into kNameLetters
    bool chosen_ = false;  // up or down picked the letter at the cursor
    bool shown_ = false;   // and it is typed there, not yet taken
    int taken_ = 0;        // letters of the name so far
};

// The letters a name may hold, in the order up steps through them.
inline constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
// The longest name the table keeps; typing its last letter ends it.
inline constexpr int kNameLength = 13;

}  // namespace host
