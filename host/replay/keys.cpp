// Script key names and their set-1 scan codes.
#include "host/replay/keys.h"

#include <array>

namespace host {
namespace {

struct Named {
    std::string_view name;
    KeyCode key;
};

// Left arrow and keypad 4 share make code 4Bh and differ in the extended flag alone, so a key is
// known by both fields. The count is spelled out: a new key needs it raised, and a key removed
// without lowering it would leave a blank entry that an empty name matches.
constexpr std::array<Named, 64> kKeys = {{
    {"esc", {0x01, false}},    {"1", {0x02, false}},         {"2", {0x03, false}},     {"3", {0x04, false}},
    {"4", {0x05, false}},      {"5", {0x06, false}},         {"6", {0x07, false}},     {"7", {0x08, false}},
    {"8", {0x09, false}},      {"9", {0x0A, false}},         {"0", {0x0B, false}},     {"minus", {0x0C, false}},
    {"equals", {0x0D, false}}, {"backspace", {0x0E, false}}, {"tab", {0x0F, false}},   {"q", {0x10, false}},
    {"w", {0x11, false}},      {"e", {0x12, false}},         {"r", {0x13, false}},     {"t", {0x14, false}},
    {"y", {0x15, false}},      {"u", {0x16, false}},         {"i", {0x17, false}},     {"o", {0x18, false}},
    {"p", {0x19, false}},      {"enter", {0x1C, false}},     {"lctrl", {0x1D, false}}, {"a", {0x1E, false}},
    {"s", {0x1F, false}},      {"d", {0x20, false}},         {"f", {0x21, false}},     {"g", {0x22, false}},
    {"h", {0x23, false}},      {"j", {0x24, false}},         {"k", {0x25, false}},     {"l", {0x26, false}},
    {"lshift", {0x2A, false}}, {"z", {0x2C, false}},         {"x", {0x2D, false}},     {"c", {0x2E, false}},
    {"v", {0x2F, false}},      {"b", {0x30, false}},         {"n", {0x31, false}},     {"m", {0x32, false}},
    {"period", {0x34, false}}, {"rshift", {0x36, false}},    {"lalt", {0x38, false}},  {"space", {0x39, false}},
    {"f1", {0x3B, false}},     {"f2", {0x3C, false}},        {"f3", {0x3D, false}},    {"f4", {0x3E, false}},
    {"f5", {0x3F, false}},     {"f6", {0x40, false}},        {"f7", {0x41, false}},    {"f8", {0x42, false}},
    {"f9", {0x43, false}},     {"f10", {0x44, false}},       {"up", {0x48, true}},     {"down", {0x50, true}},
    {"left", {0x4B, true}},    {"right", {0x4D, true}},      {"kp4", {0x4B, false}},   {"kp6", {0x4D, false}},
}};

}  // namespace

// The match is exact, case included, so "Esc" finds nothing.
std::optional<KeyCode> KeyByName(std::string_view name) {
    for (const auto& k : kKeys)
        if (k.name == name) return k.key;
    return std::nullopt;
}

// The make code must come without the 80h break bit, which ScriptRecorder::Key masks off first.
// The view returned points at a string literal and stays valid for the whole run.
std::string_view KeyName(KeyCode key) {
    for (const auto& k : kKeys)
        if (k.key.make == key.make && k.key.extended == key.extended) return k.name;
    return {};
}

std::optional<KeyCode> KeyForChar(char c) {
    if (c == ' ') return KeyByName("space");
    // Upper case falls to the same key with no shift: 'A' and 'a' both give 1Eh.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Letters and digits are their own names in kKeys. The view of the local c lasts just for the
    // call, which is enough because a KeyCode is returned, not the view.
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return KeyByName(std::string_view(&c, 1));
    return std::nullopt;
}

}  // namespace host
