// What the player's keys and gamepad buttons press on the PC keyboard. The
// game only ever sees set-1 scan codes, so a remapped key or a button records
// and replays like the key it stands for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/replay/keys.h"

namespace host {

// A gamepad's inputs: the buttons in the order SDL numbers them, then the left
// stick's four directions and the two triggers, each pressed past the dead zone.
enum class PadInput : int {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStick,
    RightStick,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    Misc,
    Paddle1,
    Paddle2,
    Paddle3,
    Paddle4,
    Touchpad,
    StickLeft,
    StickRight,
    StickUp,
    StickDown,
    LeftTrigger,
    RightTrigger,
};
inline constexpr int kPadButtons = 21;  // South .. Touchpad
inline constexpr int kPadInputs = 27;

std::string_view PadInputName(PadInput input);
std::optional<PadInput> PadInputByName(std::string_view name);

struct Binding {
    enum class Kind : std::uint8_t {
        None,   // does nothing
        Key,    // holds this PC key while held
        Next,   // goes on where the game waits for a key (as Enter); nothing in play
        Pause,  // the game stands still, and goes on at the next press (a pad's only)
        Menu,   // opens the game's menu, and closes it (a pad's only)
        // The window's other own actions, as their keys do (a pad's only).
        Fast,
        Tables,
        Shot,
        Video,
        Clip,
    };
    Kind kind = Kind::None;
    KeyCode key{};

    static Binding To(KeyCode k) { return {Kind::Key, k}; }
    bool operator==(const Binding& o) const {
        return kind == o.kind && (kind != Kind::Key || (key.make == o.key.make && key.extended == o.key.extended));
    }
};

// "left", "none", "next", or a host action's name ("pause", "menu", ...);
// nothing for a name that is none of these (next and the host actions are a
// pad's alone).
std::optional<Binding> BindingByName(std::string_view name, bool allowNext);
std::string BindingName(const Binding& binding);

// What the window does itself with a key or a button, never the game.
enum class HostAction : int { Menu, Pause, Fast, Tables, Shot, Video, Clip };
inline constexpr int kHostActions = 7;
std::string_view HostActionName(HostAction action);
std::optional<HostAction> HostActionByName(std::string_view name);
// The pad's binding that does it, and the other way round.
Binding HostBinding(HostAction action);
std::optional<HostAction> HostActionOf(const Binding& binding);
// A key the window may take for its own: one of the PC's (by its script
// name), or f11, f12 and pause, which the game's keyboard lacks.
bool IsHostKeyName(std::string_view name);

struct Bindings {
    Bindings();

    // Keyboard keys that press another PC key, or nothing; every other key
    // presses itself.
    std::vector<std::pair<KeyCode, Binding>> keys;
    std::array<Binding, kPadInputs> pad{};
    int deadZone = 25;  // percent of the stick's travel that does nothing
    // The keyboard's key for each host action, by name ("none": no key).
    std::array<std::string, kHostActions> hostKeys{"f1", "pause", "tab", "f2", "f12", "f10", "f9"};

    Binding ForKey(KeyCode physical) const;
    // The settings name this key (so Tab, else the window's fast-forward,
    // types what they say).
    bool Names(KeyCode physical) const;
    const Binding& ForPad(PadInput input) const { return pad[static_cast<int>(input)]; }
    // The host action of the key of this name, if it has one.
    std::optional<HostAction> HostActionOf(std::string_view keyName) const;
    const std::string& HostKey(HostAction action) const { return hostKeys[static_cast<int>(action)]; }
    void SetKey(KeyCode physical, Binding to);
    // The key presses itself again, as if the settings never named it.
    void ClearKey(KeyCode physical);
};

}  // namespace host
