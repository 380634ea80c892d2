// The keyboard: port 60h, interrupt 9, and the system's key buffer.
#pragma once

#include <cstdint>

namespace pc {

using InterruptHandler = void (*)();

// The interrupt vector table (only vector 9 is ever raised).
InterruptHandler getvect(int vector);
void setvect(int vector, InterruptHandler handler);

// The system's own interrupt 9 handler: scan codes to characters (US layout,
// Shift and Ctrl) in a 15-key buffer.
void SystemKeyboardHandler();

// Console input through the system's buffer. getch waits for a key and gives
// its character, or 0 and then the scan code for an extended key.
int kbhit();
int getch();

// A scan-code byte arrives: latch it at port 60h and raise interrupt 9.
void KeyboardInterrupt(std::uint8_t scanCode);

// True while interrupt 9 points at anything but the system's handler.
bool ProgramOwnsKeyboard();

}  // namespace pc
