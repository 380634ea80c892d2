// The PC speaker on channel 2 of the timer.
#pragma once

namespace pc {

// Programs channel 2 with divisor 1 193 182 / hz and turns the speaker on.
void sound(unsigned hz);
void nosound();

// The frequency as last set in hertz, 0 while the speaker is off.
unsigned SpeakerHz();

}  // namespace pc
