// The game's keyboard handler: a key-down byte and a press latch per scan code.
#pragma once

#include <cstdint>

inline constexpr std::int16_t OLD_HANDLER = 0;
inline constexpr std::int16_t NEW_HANDLER = 1;

void KeyIntHandler();
void SetButtonKeysMode();
void SetNormalKeysMode();
int GetKeyState(int ScanCode);
int GetTrueKeyState(int ScanCode);
int IsButtonState();

namespace pc {
class Archive;
}
// The handler's state, for the machine's (pc/state.h).
void KeyboardHandlerState(pc::Archive& a);
