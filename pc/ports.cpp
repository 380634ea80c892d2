// The I/O ports the program touches.
#include "pc/ports.h"

#include "pc/internal.h"
#include "pc/state.h"

namespace pc {
namespace {
// Routes port reads and writes to the keyboard, the DAC and the display status, and holds the
// interrupt flag that KeyboardInterrupt checks before it calls a handler.
bool interruptsEnabled = true;
}

std::uint8_t inp(std::uint16_t port) {
    switch (port) {
        case 0x60:
            // Reading does not consume the byte: it stays until the next one is raised.
            return detail::KeyboardData();
        case 0x3C9:
            return detail::DacRead();
        case 0x3DA:
            return detail::ReadInputStatus();
        default:
            return 0xFF;
    }
}

void outp(std::uint16_t port, std::uint8_t value) {
    switch (port) {
        case 0x3C7:
            detail::DacReadIndex(value);
            break;
        case 0x3C8:
            detail::DacWriteIndex(value);
            break;
        case 0x3C9:
            detail::DacWrite(value);
            break;
        default:  // 20h takes the end of interrupt; nothing is pending here
            break;
    }
}

void disable() {
    interruptsEnabled = false;
}
void enable() {
    // The flag does not count: one enable undoes any number of disables.
    interruptsEnabled = true;
}
bool InterruptsEnabled() {
    return interruptsEnabled;
}

namespace detail {
void PortsState(Archive& a) {
    a(interruptsEnabled);
}
}  // namespace detail

}  // namespace pc
