// I/O ports and the interrupt flag.
#pragma once

#include <cstdint>

namespace pc {

// Ports the program uses: 20h (interrupt controller), 60h (keyboard data),
// 3C7h/3C8h/3C9h (DAC), 3DAh (input status 1). Other ports read FFh and
// ignore writes, as empty ISA addresses do.
std::uint8_t inp(std::uint16_t port);
void outp(std::uint16_t port, std::uint8_t value);

// Masks and unmasks interrupts: no keyboard interrupt is taken while masked.
void disable();
void enable();
bool InterruptsEnabled();

}  // namespace pc
