/*
 * Renders the speaker's sound in runs between changes of its divisor. Change renders up to its
 * time with the old divisor before it sets the new one, so times must come in order; one already
 * passed renders nothing. The position in next_ carries over from call to call.
 */
#include "host/media/speaker_timeline.h"

#include <algorithm>

namespace host {

SpeakerTimeline::SpeakerTimeline(int sampleRate, bool cone, int volume)
    : synth_(sampleRate, cone, volume), buffer_(4096) {}

std::int64_t SpeakerTimeline::SampleAt(int sampleRate, std::int64_t timeNs) {
    // t x rate / 1e9 rounded up, split so that it never overflows.
    const std::int64_t rate = sampleRate, second = 1'000'000'000;
    // At 48000 Hz, 0 ns gives sample 0, 1 ns gives 1 and one second gives 48000.
    return timeNs / second * rate + (timeNs % second * rate + second - 1) / second;
}

void SpeakerTimeline::Start(std::int64_t timeNs) {
    started_ = true;
    next_ = SampleAt(timeNs);
}

bool SpeakerTimeline::RenderTo(std::int64_t timeNs, const Sink& sink) {
    if (!started_) return true;
    const std::int64_t end = SampleAt(timeNs);
    while (next_ < end) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(end - next_, std::int64_t(buffer_.size())));
        synth_.Render(buffer_.data(), n);
        next_ += static_cast<std::int64_t>(n);
        if (!sink(buffer_.data(), n)) return false;
    }
    return true;
}

bool SpeakerTimeline::Change(std::int64_t timeNs, std::uint32_t divisor, const Sink& sink) {
    const bool ok = RenderTo(timeNs, sink);
    synth_.SetDivisor(divisor);
    return ok;
}

}  // namespace host
