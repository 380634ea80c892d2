// The PC speaker as sound: the timer's square wave, synthesised without
// aliasing, optionally through the response of a small speaker cone.
//
// Pure arithmetic, no audio device: the SDL host feeds it from its audio
// callback, the tests render into arrays.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/host.h"

namespace host {

inline constexpr double kTimerClockHz = kTimerHz;

// A second-order IIR section (direct form I), coefficients normalised by a0.
class Biquad {
public:
    static Biquad HighPass(double cutoffHz, double q, double sampleRate);
    static Biquad LowPass(double cutoffHz, double q, double sampleRate);

    double Step(double x);
    // Gain of the section at this frequency (for tests).
    double Gain(double hz, double sampleRate) const;

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

class SpeakerSynth {
public:
    // volume 0 to 100; cone: pass the wave through the speaker cone's response.
    SpeakerSynth(int sampleRate, bool cone, int volume);

    // The timer's divisor changes before the next sample to render (0: speaker
    // off). A new divisor restarts the counter with its output high, as
    // programming the timer does; the same divisor again changes nothing.
    void SetDivisor(std::uint32_t divisor);

    // Renders the next samples, in -1 to 1.
    void Render(float* out, std::size_t count);

    std::uint32_t Divisor() const { return divisor_; }
    int SampleRate() const { return sampleRate_; }

    // The wave's height at full volume, set by meter so that play sits near
    // -20 LUFS with headroom in either model: the raw wave keeps all its
    // harmonics, which the ear weighs more, while the cone takes them off,
    // so it needs more height for the same loudness (its ringing on low tones
    // still peaks below -8 dBFS).
    static constexpr double kRawLevel = 0.0736;
    static constexpr double kConeLevel = 0.161;

    // Kernel length in samples: a step is heard fully this many samples late.
    static constexpr int kTaps = 32;
    // Tones whose fundamental lies above this fraction of the sample rate are
    // inaudible ultrasound for us: the speaker rests.
    static constexpr double kHighestTone = 0.45;

private:
    void AddStep(double at, double delta);  // at: absolute sample time
    double Next();                          // one sample before the cone

    static constexpr int kPhases = 256;
    static constexpr int kRing = 64;  // power of two, at least kTaps
    using Kernel = std::array<std::array<double, kTaps>, kPhases + 1>;
    static const Kernel& BandLimitedImpulses();

    int sampleRate_;
    bool cone_;
    double amplitude_;
    Biquad highPass_;
    Biquad lowPass_;

    std::uint32_t divisor_ = 0;
    bool audible_ = false;      // on and below the highest tone
    double level_ = 0;          // the ideal wave's level now: -1, 0 or 1
    double halfPeriod_ = 0;     // in samples
    double nextEdge_ = 0;       // absolute sample time of the next flip
    std::int64_t now_ = 0;      // absolute index of the next sample to render
    double integral_ = 0;       // running sum of the band-limited impulses
    std::int64_t settled_ = 0;  // the first sample after the last step's tail
    std::array<double, kRing> pending_{};
};

}  // namespace host
