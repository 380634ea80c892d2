#include "host/media/speaker_synth.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace host {

namespace {

// Zeroth-order modified Bessel function, for the Kaiser window.
double BesselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 64; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// RBJ cookbook coefficients share their denominator.
struct Coefficients {
    double b0, b1, b2, a0, a1, a2;
};

}  // namespace

Biquad Biquad::HighPass(double cutoffHz, double q, double sampleRate) {
    const double w0 = 2 * std::numbers::pi * cutoffHz / sampleRate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    const Coefficients k{(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    Biquad f;
    f.b0_ = k.b0 / k.a0, f.b1_ = k.b1 / k.a0, f.b2_ = k.b2 / k.a0, f.a1_ = k.a1 / k.a0, f.a2_ = k.a2 / k.a0;
    return f;
}

Biquad Biquad::LowPass(double cutoffHz, double q, double sampleRate) {
    const double w0 = 2 * std::numbers::pi * cutoffHz / sampleRate;
    const double c = std::cos(w0), alpha = std::sin(w0) / (2 * q);
    const Coefficients k{(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha};
    Biquad f;
    f.b0_ = k.b0 / k.a0, f.b1_ = k.b1 / k.a0, f.b2_ = k.b2 / k.a0, f.a1_ = k.a1 / k.a0, f.a2_ = k.a2 / k.a0;
    return f;
}

double Biquad::Step(double x) {
    double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    // A decaying tail would end in denormals, which are slow on some CPUs.
    if (std::fabs(y) < 1e-30) y = 0;
    x2_ = x1_, x1_ = x, y2_ = y1_, y1_ = y;
    return y;
}

double Biquad::Gain(double hz, double sampleRate) const {
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * hz / sampleRate);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((b0_ + b1_ * z1 + b2_ * z2) / (1.0 + a1_ * z1 + a2_ * z2));
}

// Rows of a Kaiser-windowed sinc, one row per fractional start position:
// row p holds h(j + p / kPhases) for j = 0 .. kTaps-1, each row summing to 1
// so that the running sum of impulses settles exactly on the step's height.
const SpeakerSynth::Kernel& SpeakerSynth::BandLimitedImpulses() {
    static const Kernel kernel = [] {
        Kernel k{};
        constexpr double cutoff = 0.42;  // of the sample rate: 20 kHz at 48 kHz
        constexpr double beta = 8.0;     // about 80 dB of stop band
        const double i0Beta = BesselI0(beta);
        for (int p = 0; p <= kPhases; ++p) {
            double sum = 0;
            for (int j = 0; j < kTaps; ++j) {
                const double s = j + double(p) / kPhases - kTaps / 2.0;
                const double r = 2 * s / kTaps;
                const double window = r * r < 1 ? BesselI0(beta * std::sqrt(1 - r * r)) / i0Beta : 0.0;
                const double x = 2 * cutoff * s;
                const double sinc = s == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                k[p][j] = 2 * cutoff * sinc * window;
                sum += k[p][j];
            }
            for (double& tap : k[p]) tap /= sum;
        }
        return k;
    }();
    return kernel;
}

SpeakerSynth::SpeakerSynth(int sampleRate, bool cone, int volume)
    : sampleRate_(sampleRate),
      cone_(cone),
      amplitude_((cone ? kConeLevel : kRawLevel) * std::clamp(volume, 0, 100) / 100.0),
      highPass_(Biquad::HighPass(120, std::numbers::sqrt2 / 2, sampleRate)),
      lowPass_(Biquad::LowPass(4300, std::numbers::sqrt2 / 2, sampleRate)) {
    BandLimitedImpulses();  // built here, not in the audio callback
}

void SpeakerSynth::SetDivisor(std::uint32_t divisor) {
    if (divisor == divisor_) return;
    divisor_ = divisor;
    const double hz = divisor ? kTimerClockHz / divisor : 0.0;
    audible_ = divisor != 0 && hz < kHighestTone * sampleRate_;
    const double level = audible_ ? 1.0 : 0.0;
    if (level != level_) AddStep(double(now_), level - level_);
    level_ = level;
    halfPeriod_ = audible_ ? sampleRate_ / (2 * hz) : 0.0;
    nextEdge_ = double(now_) + halfPeriod_;
}

void SpeakerSynth::AddStep(double at, double delta) {
    const Kernel& kernel = BandLimitedImpulses();
    const double first = std::ceil(at);
    const double position = (first - at) * kPhases;
    int p = int(position);
    if (p >= kPhases) p = kPhases - 1;
    const double t = position - p;
    const auto& a = kernel[p];
    const auto& b = kernel[p + 1];
    const auto start = static_cast<std::int64_t>(first);
    for (int j = 0; j < kTaps; ++j) pending_[(start + j) & (kRing - 1)] += delta * (a[j] + t * (b[j] - a[j]));
    settled_ = start + kTaps;
}

double SpeakerSynth::Next() {
    while (audible_ && nextEdge_ <= double(now_)) {
        AddStep(nextEdge_, -2 * level_);
        level_ = -level_;
        nextEdge_ += halfPeriod_;
    }
    double& slot = pending_[now_ & (kRing - 1)];
    integral_ += slot;
    slot = 0;
    // Once every step has been heard in full the wave sits exactly on its
    // level; rounding would otherwise leave a trace of DC behind.
    if (now_ >= settled_) integral_ = level_;
    ++now_;
    return integral_ * amplitude_;
}

void SpeakerSynth::Render(float* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        double v = Next();
        if (cone_) v = lowPass_.Step(highPass_.Step(v));
        out[i] = static_cast<float>(v);
    }
}

}  // namespace host
