// The video BIOS, interrupt 10h: services 00h, 02h, 09h and 1010h.
#pragma once

#include <cstdint>

namespace pc {

// The register block of int86, word and byte views over the same storage.
struct WordRegs {
    std::uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};
struct ByteRegs {
    std::uint8_t al, ah, bl, bh, cl, ch, dl, dh;
};
union REGS {
    WordRegs x;
    ByteRegs h;
};

// Runs software interrupt intno. Only 10h is wired; others do nothing.
void int86(int intno, REGS* in, REGS* out);

}  // namespace pc
