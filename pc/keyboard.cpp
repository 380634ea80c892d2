// The keyboard controller, interrupt 9 and the system's key buffer.
#include "pc/keyboard.h"

#include <cstdint>
#include <deque>

#include "pc/clock.h"
#include "pc/dos.h"
#include "pc/internal.h"
#include "pc/ports.h"
#include "pc/state.h"

namespace pc {
namespace {

// Scan-code bytes enter through KeyboardInterrupt, are latched in port60 and go to whatever
// handler vector 9 holds. The system's handler reads the latch back through the port, and
// Translate turns the bytes into buffer entries for kbhit and getch to take out. A handler that
// replaces it gets the raw bytes instead, and the buffer then gains no keys unless that handler
// calls the system's. While getch waits it drives the machine itself, polling the host and running
// the clock from retrace to retrace.
InterruptHandler vectors[256];
std::uint8_t port60 = 0;
std::deque<std::uint8_t> pending;  // bytes that arrived while interrupts were masked

// The system handler's state.
constexpr std::size_t kBufferKeys = 15;
std::deque<std::uint16_t> buffer;  // scan code << 8 | character
bool prefixE0 = false;
bool leftShift = false, rightShift = false, ctrl = false, alt = false, capsLock = false;
// -1 while no second byte is owed.
int secondByte = -1;  // the scan code getch gives after the 0 of an extended key
bool waitingInGetch = false;

// US layout, scan codes 00h to 39h: plain and shifted characters; 0 = none.
constexpr char kPlain[0x3A] = {0,   27,  '1', '2', '3', '4', '5', '6', '7', '8', '9',  '0', '-', '=',  8,
                               9,   'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p',  '[', ']', 13,   0,
                               'a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', ';', '\'', '`', 0,   '\\', 'z',
                               'x', 'c', 'v', 'b', 'n', 'm', ',', '.', '/', 0,   '*',  0,   ' '};
constexpr char kShifted[0x3A] = {0,   27,  '!', '@', '#', '$', '%', '^', '&', '*', '(', ')', '_', '+', 8,
                                 9,   'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', '{', '}', 13,  0,
                                 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', ':', '"', '~', 0,   '|', 'Z',
                                 'X', 'C', 'V', 'B', 'N', 'M', '<', '>', '?', 0,   '*', 0,   ' '};

void Put(std::uint8_t scan, std::uint8_t character) {
    // A full buffer drops the new key and keeps the older ones. Scan code 0x1E with 'a' (0x61) is
    // stored as 0x1E61.
    if (buffer.size() < kBufferKeys) buffer.push_back(static_cast<std::uint16_t>(scan << 8 | character));
}

void Translate(std::uint8_t byte) {
    if (byte == 0xE0) {
        prefixE0 = true;
        return;
    }
    // The prefix counts for one byte only, so it is cleared before any of the returns below.
    const bool extended = prefixE0;
    prefixE0 = false;
    // Bit 7 marks a release: 0x9E is key 0x1E let go.
    const bool up = (byte & 0x80) != 0;
    const std::uint8_t code = byte & 0x7F;
    switch (code) {
        case 0x2A:
            if (!extended) leftShift = !up;  // E0 2A is the fake shift of the extra keys
            return;
        case 0x36:
            if (!extended) rightShift = !up;
            return;
        case 0x1D:
            // The prefix is not looked at, so E0 1D, the right Ctrl, shares this flag with the
            // left one.
            ctrl = !up;
            return;
        case 0x38:
            alt = !up;
            return;
        case 0x3A:
            if (!up) capsLock = !capsLock;
            return;
        case 0x45:
        case 0x46:
            return;
        default:
            break;
    }
    if (up) return;
    if (extended) {
        if (code == 0x1C) return Put(code, 13);   // keypad Enter
        if (code == 0x35) return Put(code, '/');  // keypad slash
        return Put(code, 0);
    }
    // Returning here also keeps code inside the 0x3A entries of the two tables below.
    if (code >= 0x3A) {  // function keys and the keypad (Num Lock off)
        if (code == 0x4A) return Put(code, '-');
        if (code == 0x4E) return Put(code, '+');
        return Put(code, 0);
    }
    if (alt) return Put(code, 0);
    const bool shift = leftShift || rightShift;
    char c = shift ? kShifted[code] : kPlain[code];
    if (c == 0) return;
    // Flipping bit 5 after the shift lookup makes Shift and Caps Lock cancel out: 'A' becomes 'a'.
    if (capsLock && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = static_cast<char>(c ^ 0x20);
    // Either case gives the same control code: 'c' (0x63) and 'C' (0x43) both become 3.
    if (ctrl && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = static_cast<char>(c & 0x1F);
    Put(code, static_cast<std::uint8_t>(c));
}

void Raise(std::uint8_t byte) {
    // Latched before the call, because the handler fetches the byte from port 60h.
    port60 = byte;
    if (InterruptHandler h = vectors[9]) h();
}

}  // namespace

InterruptHandler getvect(int vector) {
    return vectors[vector & 0xFF];
}
void setvect(int vector, InterruptHandler handler) {
    vectors[vector & 0xFF] = handler;
}

void SystemKeyboardHandler() {
    Translate(inp(0x60));
    outp(0x20, 0x20);
}

void KeyboardInterrupt(std::uint8_t scanCode) {
    if (!InterruptsEnabled()) {
        pending.push_back(scanCode);
        return;
    }
    // Held bytes go first, so that presses and releases reach the handler in the order they
    // arrived.
    while (!pending.empty()) {
        const std::uint8_t held = pending.front();
        pending.pop_front();
        Raise(held);
    }
    Raise(scanCode);
}

bool ProgramOwnsKeyboard() {
    // An empty vector counts as the program's too.
    return vectors[9] != &SystemKeyboardHandler;
}

int kbhit() {
    return (secondByte >= 0 || !buffer.empty()) ? 1 : 0;
}

int getch() {
    if (secondByte >= 0) {
        const int scan = secondByte;
        secondByte = -1;
        return scan;
    }
    waitingInGetch = true;
    while (buffer.empty()) {
        if (host::Host* h = detail::AttachedHost()) {
            std::vector<std::uint8_t> arrived;
            const host::Moment moment{RetraceCount(), Now(), false, true, ProgramOwnsKeyboard()};
            detail::HandlePoll(h->Poll(moment, detail::CurrentScreen(), arrived), arrived);
            // A key brought by this poll ends the wait without running the clock on.
            if (!buffer.empty()) break;
        } else {
            // Nobody can type on a machine without a host.
            waitingInGetch = false;
            return 0;
        }
        RunToNextRetrace();
    }
    waitingInGetch = false;
    const std::uint16_t entry = buffer.front();
    buffer.pop_front();
    const int character = entry & 0xFF;
    // A zero character leaves the scan code for the next call: 0x4B00 gives 0 now and 0x4B then.
    if (character == 0) secondByte = entry >> 8;
    return character;
}

namespace detail {

void ResetKeyboard() {
    for (auto& v : vectors) v = nullptr;
    vectors[9] = &SystemKeyboardHandler;
    port60 = 0;
    pending.clear();
    buffer.clear();
    prefixE0 = leftShift = rightShift = ctrl = alt = capsLock = false;
    secondByte = -1;
    waitingInGetch = false;
    // The interrupt flag lives with the ports, which PowerOn does not reset separately.
    enable();
}

void KeyboardState(Archive& a) {
    // A handler installed here must have been given to NameHandler, or keeping the state fails.
    for (InterruptHandler& v : vectors) a.Handler(v);
    a(port60)(pending)(buffer)(prefixE0)(leftShift)(rightShift)(ctrl)(alt)(capsLock)(secondByte)(waitingInGetch);
}

std::uint8_t KeyboardData() {
    return port60;
}

bool WaitingForKey() {
    return waitingInGetch && buffer.empty() && secondByte < 0;
}

void HandlePoll(int request, const std::vector<std::uint8_t>& scanCodes) {
    // Bytes that come with a request to end are still delivered first, since exit does not return.
    for (std::uint8_t b : scanCodes) KeyboardInterrupt(b);
    if (request != host::kRunOn) pc::exit(request);
}

}  // namespace detail
}  // namespace pc
