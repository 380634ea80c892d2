// What the devices of the machine know of each other; not for the program.
#pragma once

#include <cstdint>
#include <vector>

#include "host/host.h"

namespace pc {
class Archive;
}

namespace pc::detail {

void ResetVga();
void ResetKeyboard();
void ResetSpeaker();
void ResetDos();
void ResetClock();

// Each device's state, one list read both ways (pc/state.h).
void ClockState(Archive& a);
void VgaState(Archive& a);
void KeyboardState(Archive& a);
void SpeakerState(Archive& a);
void DosState(Archive& a);
void PortsState(Archive& a);

// The picture as the display would scan it out now.
host::Screen CurrentScreen();

// The attached host, or null when the machine is off.
host::Host* AttachedHost();
// The attached host even while the machine runs unseen: the program's end reaches it.
host::Host* PoweredHost();

// The machine's state, as the host is given it after a poll.
host::Machine& TheMachine();
// States put back since power-on.
std::uint64_t PutBacks();

// Hands the host's scan codes to the keyboard, ending the program if the host asks.
void HandlePoll(int request, const std::vector<std::uint8_t>& scanCodes);

// Whether the program blocks in getch with no key waiting.
bool WaitingForKey();

// Input status register 1: the retrace bit, with the clock run to its next change.
std::uint8_t ReadInputStatus();

// DAC port protocol.
void DacWriteIndex(std::uint8_t index);
void DacReadIndex(std::uint8_t index);
void DacWrite(std::uint8_t level);
std::uint8_t DacRead();

// Keyboard controller data port.
std::uint8_t KeyboardData();

}  // namespace pc::detail
