// Key names of input scripts and their scan codes (set 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct KeyCode {
    std::uint8_t make;  // make code; the break code is make | 80h
    bool extended;      // the PC sends E0h first
};

std::optional<KeyCode> KeyByName(std::string_view name);
// The script name of a key, or empty when it has none.
std::string_view KeyName(KeyCode key);
// The key that types this character (letters, digits, space), for "type".
std::optional<KeyCode> KeyForChar(char c);

}  // namespace host
