/*
 * Translates between the names of pad inputs, host actions and PC keys and the values that stand
 * for them, and answers what a pressed key or button does. Fixed tables indexed by enum value
 * serve both directions: a value indexes straight in, a name or kind is searched for. A Bindings
 * object starts with the default pad layout and an empty list of key remaps, which SetKey and
 * ClearKey edit and ForKey and Names read.
 */
#include "host/bindings.h"

namespace host {
namespace {

// Must follow the order of PadInput, whose value is the index: Guide is 5, so kPadNames[5] is
// "guide". A missing entry at the end would still compile and leave an empty name.
constexpr std::array<std::string_view, kPadInputs> kPadNames = {
    "south",      "east",        "west",          "north",          "back",         "guide",         "start",
    "left-stick", "right-stick", "left-shoulder", "right-shoulder", "dpad-up",      "dpad-down",     "dpad-left",
    "dpad-right", "misc",        "paddle1",       "paddle2",        "paddle3",      "paddle4",       "touchpad",
    "stick-left", "stick-right", "stick-up",      "stick-down",     "left-trigger", "right-trigger",
};

constexpr std::array<std::string_view, kHostActions> kHostNames = {"menu", "pause", "fast", "tables",
                                                                   "shot", "video", "clip"};
// Parallel to kHostNames, in HostAction order. Binding::Kind puts Pause before Menu, the reverse
// of HostAction, so a cast with an offset cannot replace this table.
constexpr std::array<Binding::Kind, kHostActions> kHostKinds = {
    Binding::Kind::Menu, Binding::Kind::Pause, Binding::Kind::Fast, Binding::Kind::Tables,
    Binding::Kind::Shot, Binding::Kind::Video, Binding::Kind::Clip};

bool Same(KeyCode a, KeyCode b) {
    return a.make == b.make && a.extended == b.extended;
}

}  // namespace

std::string_view PadInputName(PadInput input) {
    return kPadNames[static_cast<int>(input)];
}

std::optional<PadInput> PadInputByName(std::string_view name) {
    for (int i = 0; i < kPadInputs; ++i)
        if (kPadNames[i] == name) return static_cast<PadInput>(i);
    return std::nullopt;
}

std::string_view HostActionName(HostAction action) {
    return kHostNames[static_cast<std::size_t>(action)];
}

std::optional<HostAction> HostActionByName(std::string_view name) {
    for (int i = 0; i < kHostActions; ++i)
        if (kHostNames[static_cast<std::size_t>(i)] == name) return static_cast<HostAction>(i);
    return std::nullopt;
}

Binding HostBinding(HostAction action) {
    return Binding{kHostKinds[static_cast<std::size_t>(action)], {}};
}

// None, Key and Next are not in kHostKinds, so they give nothing.
std::optional<HostAction> HostActionOf(const Binding& binding) {
    for (int i = 0; i < kHostActions; ++i)
        if (kHostKinds[static_cast<std::size_t>(i)] == binding.kind) return static_cast<HostAction>(i);
    return std::nullopt;
}

bool IsHostKeyName(std::string_view name) {
    return name == "f11" || name == "f12" || name == "pause" || KeyByName(name).has_value();
}

// Despite its name, allowNext governs the host actions too. They are tested before the keys, so
// with it false "pause" is refused without ever reaching KeyByName.
std::optional<Binding> BindingByName(std::string_view name, bool allowNext) {
    if (name == "none") return Binding{};
    if (name == "next") {
        if (!allowNext) return std::nullopt;
        return Binding{Binding::Kind::Next, {}};
    }
    if (const auto host = HostActionByName(name)) {
        if (!allowNext) return std::nullopt;
        return HostBinding(*host);
    }
    if (const auto key = KeyByName(name)) return Binding::To(*key);
    return std::nullopt;
}

std::string BindingName(const Binding& binding) {
    switch (binding.kind) {
        case Binding::Kind::None:
            return "none";
        case Binding::Kind::Next:
            return "next";
        case Binding::Kind::Key:
            break;
        default:
            for (int i = 0; i < kHostActions; ++i)
                if (kHostKinds[static_cast<std::size_t>(i)] == binding.kind)
                    return std::string(kHostNames[static_cast<std::size_t>(i)]);
            // Reached only by a kind that has no entry in kHostKinds.
            return "none";
    }
    return std::string(KeyName(binding.key));
}

Bindings::Bindings() {
    // Any button goes on from the intro and the briefings; those the game
    // uses in play press its keys.
    pad.fill(Binding{Binding::Kind::Next, {}});
    // The key must be a name KeyByName knows, as the result is dereferenced at once.
    const auto set = [this](PadInput input, const char* key) {
        pad[static_cast<int>(input)] = Binding::To(*KeyByName(key));
    };
    set(PadInput::DpadLeft, "left");
    set(PadInput::DpadRight, "right");
    set(PadInput::DpadUp, "up");
    set(PadInput::DpadDown, "down");
    set(PadInput::StickLeft, "left");
    set(PadInput::StickRight, "right");
    set(PadInput::StickUp, "up");
    set(PadInput::StickDown, "down");
    set(PadInput::South, "space");
    set(PadInput::Start, "enter");
    set(PadInput::Back, "esc");
    pad[static_cast<int>(PadInput::Guide)] = Binding{Binding::Kind::Menu, {}};
}

Binding Bindings::ForKey(KeyCode physical) const {
    for (const auto& [from, to] : keys)
        if (Same(from, physical)) return to;
    return Binding::To(physical);
}

// Tells a key bound to itself from one never bound, which ForKey answers alike.
bool Bindings::Names(KeyCode physical) const {
    for (const auto& [from, to] : keys)
        if (Same(from, physical)) return true;
    return false;
}

// Replaces an existing entry, keeping one per key; ForKey stops at the first match, so a second
// would go unseen.
void Bindings::SetKey(KeyCode physical, Binding to) {
    for (auto& [from, old] : keys)
        if (Same(from, physical)) {
            old = to;
            return;
        }
    keys.emplace_back(physical, to);
}

std::optional<HostAction> Bindings::HostActionOf(std::string_view keyName) const {
    // Several actions may hold "none"; without this test that name would match the first of them.
    if (keyName.empty() || keyName == "none") return std::nullopt;
    for (int i = 0; i < kHostActions; ++i)
        if (hostKeys[static_cast<std::size_t>(i)] == keyName) return static_cast<HostAction>(i);
    return std::nullopt;
}

// Differs from SetKey with an empty Binding, which leaves the key doing nothing.
void Bindings::ClearKey(KeyCode physical) {
    std::erase_if(keys, [&](const auto& bound) { return Same(bound.first, physical); });
}

}  // namespace host
