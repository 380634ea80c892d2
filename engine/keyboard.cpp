// The game's keyboard handler: during play the keyboard is a bank of buttons.
#include "engine/keyboard.h"

#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/ports.h"
#include "pc/state.h"

namespace {
// Reading the keyboard goes through interrupt 9 during play: KeyIntHandler records each scan code
// as held and as pressed, and the game polls those tables. SetButtonKeysMode must run before
// GetKeyState or GetTrueKeyState, and SetNormalKeysMode puts the saved vector back.
// KeyboardStateFlag tracks which handler is in place, and the asserts use it to hold that order.
pc::InterruptHandler OldInt9Handler = nullptr;
std::int16_t KeyboardStateFlag = OLD_HANDLER;
volatile std::uint8_t KeyStateArray[128];
volatile std::uint8_t WasPressedArray[128];
constexpr const char* kFile = "..\\ENGINE\\KEYBOARD";
}  // namespace

void KeyIntHandler() {
    const std::uint8_t code = pc::inp(0x60);
    // Bit 7 marks a release: 1Eh sets entry 1Eh, 9Eh clears it.
    if (code & 0x80) {
        KeyStateArray[code & 0x7F] = 0;
    } else {
        KeyStateArray[code] = 1;
        WasPressedArray[code] = 1;
    }
    // End of interrupt; without it the controller would hold back further keyboard interrupts.
    pc::outp(0x20, 0x20);
}

void SetButtonKeysMode() {
    PC_ASSERT(KeyboardStateFlag == OLD_HANDLER, kFile, 53);
    for (auto& k : KeyStateArray) k = 0;
    for (auto& k : WasPressedArray) k = 0;
    // Saved before the vector changes, or SetNormalKeysMode would restore KeyIntHandler itself.
    OldInt9Handler = pc::getvect(9);
    pc::NameHandler("KeyIntHandler", KeyIntHandler);
    pc::setvect(9, KeyIntHandler);
    KeyboardStateFlag = NEW_HANDLER;
}

void SetNormalKeysMode() {
    PC_ASSERT(KeyboardStateFlag == NEW_HANDLER, kFile, 72);
    pc::setvect(9, OldInt9Handler);
    KeyboardStateFlag = OLD_HANDLER;
}

int GetKeyState(int ScanCode) {
    PC_ASSERT(ScanCode < 128, kFile, 86);
    PC_ASSERT(KeyboardStateFlag == NEW_HANDLER, kFile, 87);
    if (ScanCode < 0) return 0;  // outside both tables: no key
    // Read and clear as one step, so a make code in between is not lost.
    pc::disable();
    // The latch reports a tap pressed and released between two polls.
    const int result = (KeyStateArray[ScanCode] | WasPressedArray[ScanCode]) ? 1 : 0;
    WasPressedArray[ScanCode] = 0;
    pc::enable();
    return result;
}

int GetTrueKeyState(int ScanCode) {
    PC_ASSERT(ScanCode < 128, kFile, 106);
    PC_ASSERT(KeyboardStateFlag == NEW_HANDLER, kFile, 107);
    if (ScanCode < 0) return 0;
    return KeyStateArray[ScanCode];
}

int IsButtonState() {
    return KeyboardStateFlag;
}

void KeyboardHandlerState(pc::Archive& a) {
    a.Handler(OldInt9Handler);
    a(KeyboardStateFlag)(KeyStateArray)(WasPressedArray);
}
