// The speaker: timer channel 2 gated on, at divisor 1 193 182 / hz.
#include "pc/speaker.h"

#include "pc/clock.h"
#include "pc/internal.h"
#include "pc/state.h"

namespace pc {
namespace {
unsigned hertz = 0;
std::uint32_t divisor = 0;

void Tell(std::uint32_t newDivisor) {
    if (newDivisor == divisor) return;
    divisor = newDivisor;
    if (host::Host* h = detail::AttachedHost()) h->Speaker(Now(), divisor);
}
}  // namespace

void sound(unsigned hz) {
    if (hz == 0) return nosound();  // no divisor exists for 0 Hz
    std::uint32_t d = host::kTimerHz / hz;
    if (d == 0) d = 1;
    if (d > 65535) d = 65535;
    hertz = hz;
    Tell(d);
}

void nosound() {
    hertz = 0;
    Tell(0);
}

unsigned SpeakerHz() {
    return hertz;
}

namespace detail {
void SpeakerState(Archive& a) {
    a(hertz)(divisor);
}

void ResetSpeaker() {
    hertz = 0;
    divisor = 0;
}
}  // namespace detail
}  // namespace pc
