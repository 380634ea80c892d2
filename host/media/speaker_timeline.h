// The speaker on the virtual clock as samples at a rate: its divisor changes
// at virtual times, and the synthesiser renders the sound between them. The
// capture and the browser both hear the game this way, whatever the wall
// clock does.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "host/media/speaker_synth.h"

namespace host {

class SpeakerTimeline {
public:
    // Takes the rendered samples, in -1 to 1; false stops the rendering.
    using Sink = std::function<bool(const float* samples, std::size_t count)>;

    SpeakerTimeline(int sampleRate, bool cone, int volume);

    // The first sample at or after virtual time timeNs, counted from power-on.
    std::int64_t SampleAt(std::int64_t timeNs) const { return SampleAt(synth_.SampleRate(), timeNs); }
    static std::int64_t SampleAt(int sampleRate, std::int64_t timeNs);

    // The sound begins at this virtual time; changes before it only set the divisor.
    void Start(std::int64_t timeNs);
    bool Started() const { return started_; }

    // The speaker changes at timeNs: the sound up to it goes to sink first.
    // False if the sink stopped it.
    bool Change(std::int64_t timeNs, std::uint32_t divisor, const Sink& sink);
    // Renders the sound up to timeNs into sink; false if the sink stopped it.
    bool RenderTo(std::int64_t timeNs, const Sink& sink);

    int SampleRate() const { return synth_.SampleRate(); }

private:
    SpeakerSynth synth_;
    bool started_ = false;
    std::int64_t next_ = 0;  // the next sample to render
    std::vector<float> buffer_;
};

}  // namespace host
