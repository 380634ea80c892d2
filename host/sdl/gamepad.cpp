/*
 * Turns SDL controller events into PC scan codes, counts of host actions and the letters of a
 * name. Handle finds the pad and passes its buttons to Gamepads::Set directly, its sticks and
 * triggers through Axis, which makes presses of them. Set drops repeats, then offers a press to
 * the menu, the letter picker and the binding, in that order. Bound keys go through the shared
 * HeldKeys, so two holders of one key make one press.
 */
#include "host/sdl/gamepad.h"

#include <algorithm>
#include <string>

namespace host {
namespace {

// Gives 0 to 255, the size of holders_: extended keys take the upper half, so E0 4B lands in 0xCB
// and a plain 4B in 0x4B.
int Slot(KeyCode key) {
    return (key.make & 0x7F) | (key.extended ? 0x80 : 0);
}

// The E0 prefix goes before press and release alike, and a release sets bit 7: an extended 4B
// gives E0 4B down and E0 CB up.
void Emit(KeyCode key, bool down, std::vector<std::uint8_t>& typed) {
    if (key.extended) typed.push_back(0xE0);
    typed.push_back(down ? key.make : static_cast<std::uint8_t>(key.make | 0x80));
}

// A press and release of the key named as in scripts.
void Tap(std::string_view name, std::vector<std::uint8_t>& typed) {
    const auto key = KeyByName(name);
    if (!key) return;
    Emit(*key, true, typed);
    Emit(*key, false, typed);
}

void TapLetter(char letter, std::vector<std::uint8_t>& typed) {
    if (letter == ' ') return Tap("space", typed);
    const char name[2] = {static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter), 0};
    Tap(name, typed);
}

}  // namespace

bool HeldKeys::Set(KeyCode key, bool down, std::vector<std::uint8_t>& typed) {
    int& holders = holders_[Slot(key)];
    if (down) {
        // With the D-pad and the stick both pushed left the count is 2, and the second press sends
        // nothing.
        if (++holders > 1) return false;
    } else {
        if (holders > 1) {
            --holders;
            return false;
        }
        // Reached with one holder or none; staying at zero keeps a stray release from swallowing
        // the next press.
        holders = 0;
    }
    Emit(key, down, typed);
    return down;
}

Gamepads::Gamepads(const Bindings& bindings, HeldKeys& held) : bindings_(bindings), held_(held) {}

bool Gamepads::Start(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        error = SDL_GetError();
        return false;
    }
    started_ = true;
    return true;
}

void Gamepads::Close() {
    // Controllers are closed before their subsystem quits. With the list emptied and started_
    // cleared, the destructor finds nothing left to do after an explicit Close.
    for (Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

Gamepads::Pad* Gamepads::Find(SDL_JoystickID id) {
    for (Pad& pad : pads_)
        if (pad.id == id) return &pad;
    return nullptr;
}

int Gamepads::Set(Pad& pad, PadInput input, bool down, std::vector<std::uint8_t>& typed) {
    bool& held = pad.held[static_cast<int>(input)];
    // Axis reports both sides at every motion, so most calls change nothing; letting those through
    // would upset the holder counts.
    if (held == down) return 0;
    held = down;
    bool& naming = pad.naming[static_cast<int>(input)];
    // A press the menu took is the menu's to its release; what was held
    // before the menu opened still lets go of its key.
    bool& taken = pad.taken[static_cast<int>(input)];
    if (menu_ && down) {
        pressed_.push_back(input);
        taken = true;
        return 0;
    }
    if (!down && taken) {
        taken = false;
        return 0;
    }
    if (down && naming_ && Name(input, typed)) {
        naming = true;
        return 1;
    }
    if (!down && naming) {  // its press picked a letter: nothing to let go
        naming = false;
        return 0;
    }
    const Binding& b = bindings_.ForPad(input);
    if (const auto host = HostActionOf(b)) {
        if (*host == HostAction::Fast) fastHeld_ = std::max(0, fastHeld_ + (down ? 1 : -1));
        presses_[static_cast<std::size_t>(*host)] += down ? 1 : 0;
        return 0;
    }
    if (b.kind == Binding::Kind::Next) {
        next_ = next_ || down;
        return 0;
    }
    if (b.kind != Binding::Kind::Key) return 0;
    return held_.Set(b.key, down, typed) ? 1 : 0;
}

int Gamepads::Axis(Pad& pad, int axis, int value, std::vector<std::uint8_t>& typed) {
    // The dead zone is a percentage of full travel: 25 gives 8191, so 7000 counts as centred and
    // 20000 as pushed.
    const int edge = bindings_.deadZone * 32767 / 100;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            // Updating both directions lets a jump from right to left release one key and press
            // the other without an event at the centre.
            return Set(pad, PadInput::StickLeft, value < -edge, typed) +
                   Set(pad, PadInput::StickRight, value > edge, typed);
        case SDL_CONTROLLER_AXIS_LEFTY:  // positive is down
            return Set(pad, PadInput::StickUp, value < -edge, typed) +
                   Set(pad, PadInput::StickDown, value > edge, typed);
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return Set(pad, PadInput::LeftTrigger, value > edge, typed);
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return Set(pad, PadInput::RightTrigger, value > edge, typed);
        default:
            return 0;
    }
}

int Gamepads::Handle(const SDL_Event& event, std::vector<std::uint8_t>& typed) {
    switch (event.type) {
        case SDL_CONTROLLERDEVICEADDED: {
            // An added event carries a device index, the later ones the instance id, which is what
            // pads_ keeps.
            SDL_GameController* c = SDL_GameControllerOpen(event.cdevice.which);
            if (!c) return 0;
            const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
            if (Find(id)) {
                SDL_GameControllerClose(c);  // already open: SDL counts the second open
                return 0;
            }
            pads_.push_back({c, id, {}});
            return 0;
        }
        case SDL_CONTROLLERDEVICEREMOVED: {
            Pad* pad = Find(event.cdevice.which);
            if (!pad) return 0;
            // A pad pulled out lets go of everything it held.
            for (int i = 0; i < kPadInputs; ++i) Set(*pad, static_cast<PadInput>(i), false, typed);
            SDL_GameControllerClose(pad->controller);
            // The pointer leads into pads_, so releasing and closing must come before this erase.
            pads_.erase(pads_.begin() + (pad - pads_.data()));
            return 0;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = Find(event.cbutton.which);
            if (!pad || event.cbutton.button >= kPadButtons) return 0;
            // The cast needs PadInput to number the buttons as SDL does.
            return Set(*pad, static_cast<PadInput>(event.cbutton.button), event.type == SDL_CONTROLLERBUTTONDOWN,
                       typed);
        }
        case SDL_CONTROLLERAXISMOTION: {
            Pad* pad = Find(event.caxis.which);
            if (!pad) return 0;
            return Axis(*pad, event.caxis.axis, event.caxis.value, typed);
        }
        default:
            return 0;
    }
}

void Gamepads::SetNameEntry(bool on) {
    // Only the change from off to on begins a new name; calling again while on keeps the letter
    // and count.
    if (on && !naming_) letter_ = 0, chosen_ = shown_ = false, taken_ = 0;
    naming_ = on;
}

bool Gamepads::Name(PadInput input, std::vector<std::uint8_t>& typed) {
    const int count = static_cast<int>(kNameLetters.size());
    switch (input) {
        case PadInput::DpadUp:
        case PadInput::StickUp:
        case PadInput::DpadDown:
        case PadInput::StickDown: {
            // The first press picks the letter last used; each further one
            // the next (or the one before), typed in place of the last.
            if (chosen_) {
                // Down adds 36 of 37, one step back: from A (0) to the space (36), then to 9 (35).
                const int step = input == PadInput::DpadUp || input == PadInput::StickUp ? 1 : count - 1;
                letter_ = (letter_ + step) % count;
            }
            if (shown_) Tap("backspace", typed);
            chosen_ = true;
            // The table's last letter ends the name as it is typed: that one
            // is typed only once it is taken.
            shown_ = taken_ + 1 < kNameLength;
            if (shown_) TapLetter(kNameLetters[static_cast<std::size_t>(letter_)], typed);
            return true;
        }
        case PadInput::South:
        case PadInput::DpadRight:
        case PadInput::StickRight:
            // A letter shown was typed when picked and is only counted here; otherwise the one
            // last used is typed now.
            if (!shown_) TapLetter(kNameLetters[static_cast<std::size_t>(letter_)], typed);
            chosen_ = shown_ = false;
            ++taken_;
            return true;
        case PadInput::West:
        case PadInput::DpadLeft:
        case PadInput::StickLeft:
            Tap("backspace", typed);
            // A letter still shown was not counted yet, so erasing it leaves the count alone.
            if (!shown_ && taken_ > 0) --taken_;
            chosen_ = shown_ = false;
            return true;
        case PadInput::Start:
            Tap("enter", typed);
            chosen_ = shown_ = false;
            return true;
        default:
            return false;
    }
}

int Gamepads::TakePresses(HostAction action) {
    const int presses = presses_[static_cast<std::size_t>(action)];
    presses_[static_cast<std::size_t>(action)] = 0;
    return presses;
}

std::vector<PadInput> Gamepads::TakePressed() {
    std::vector<PadInput> pressed;
    pressed.swap(pressed_);
    return pressed;
}

bool Gamepads::TakeNext() {
    const bool next = next_;
    next_ = false;
    return next;
}

}  // namespace host
