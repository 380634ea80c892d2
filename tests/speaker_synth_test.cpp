// The speaker's synthesis: pitch, freedom from aliasing, silence, the cone.
#include "host/speaker_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr std::size_t kN = 32768;  // analysis length, a power of two

std::vector<float> Tone(std::uint32_t divisor, bool cone, int volume, std::size_t skip = 2048) {
    host::SpeakerSynth synth(kRate, cone, volume);
    synth.SetDivisor(divisor);
    std::vector<float> out(skip + kN);
    synth.Render(out.data(), out.size());
    return {out.begin() + static_cast<std::ptrdiff_t>(skip), out.end()};
}

// Power spectrum (bins 0 .. kN/2) under a Blackman-Harris window, whose side
// lobes (-92 dB) stay below what the tests look for.
std::vector<double> Spectrum(const std::vector<float>& x) {
    std::vector<std::complex<double>> a(kN);
    for (std::size_t i = 0; i < kN; ++i) {
        const double t = 2 * std::numbers::pi * double(i) / double(kN - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < kN; ++i) {
        std::size_t bit = kN >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= kN; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < kN; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const auto u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> p(kN / 2 + 1);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = std::norm(a[i]);
    return p;
}

double BinHz(std::size_t bin) { return double(bin) * kRate / double(kN); }

// Power within a few bins of a frequency (the window's main lobe is 8 wide).
double PowerNear(const std::vector<double>& p, double hz) {
    const auto centre = static_cast<std::ptrdiff_t>(std::lround(hz * double(kN) / kRate));
    double sum = 0;
    for (std::ptrdiff_t b = centre - 6; b <= centre + 6; ++b)
        if (b >= 0 && b < static_cast<std::ptrdiff_t>(p.size())) sum += p[static_cast<std::size_t>(b)];
    return sum;
}

double Db(double ratio) { return 10 * std::log10(ratio); }

TEST(SpeakerSynth, StrongestFrequencyIsTheTimersTone) {
    // Divisors the game's tones give: low, middle, the arrow's start, near the top.
    for (std::uint32_t divisor : {11931u, 2711u, 1193u, 397u, 79u}) {
        for (bool cone : {false, true}) {
            const double hz = host::kTimerClockHz / divisor;
            if (cone && hz > 9000) continue;  // the cone leaves too little of it
            const auto p = Spectrum(Tone(divisor, cone, 100));
            std::size_t peak = 1;
            for (std::size_t b = 1; b < p.size(); ++b)
                if (p[b] > p[peak]) peak = b;
            // Interpolate between bins for the true peak.
            const double l = std::log(p[peak - 1]), c = std::log(p[peak]), r = std::log(p[peak + 1]);
            const double found = BinHz(peak) + 0.5 * (l - r) / (l - 2 * c + r) * kRate / double(kN);
            EXPECT_NEAR(found, hz, 0.5) << "divisor " << divisor << (cone ? " cone" : " raw");
        }
    }
}

TEST(SpeakerSynth, HighToneHasNoAliases) {
    // 15 kHz: every harmonic lies above the Nyquist frequency; a naive square
    // wave would fold the third one down to 3.3 kHz at a third of the tone.
    const double hz = host::kTimerClockHz / 80;
    const auto p = Spectrum(Tone(80, false, 100));
    const double tone = PowerNear(p, hz);
    double rest = 0;
    for (std::size_t b = 8; b < p.size(); ++b)
        if (std::fabs(BinHz(b) - hz) > 100) rest += p[b];
    EXPECT_LT(Db(rest / tone), -60.0);
}

TEST(SpeakerSynth, LowToneKeepsItsHarmonicsAndNothingElse) {
    // 1 kHz: odd harmonics at 1/n of the amplitude; between them, where folded
    // harmonics from above the Nyquist frequency would land, next to nothing.
    const double hz = host::kTimerClockHz / 1193;
    const auto p = Spectrum(Tone(1193, false, 100));
    const double fundamental = PowerNear(p, hz);
    EXPECT_NEAR(Db(PowerNear(p, 3 * hz) / fundamental), Db(1.0 / 9), 0.5);
    EXPECT_NEAR(Db(PowerNear(p, 7 * hz) / fundamental), Db(1.0 / 49), 0.5);
    double between = 0;
    for (std::size_t b = 8; BinHz(b) < 16000; ++b) {
        const double f = BinHz(b);
        const double harmonic = std::round(f / hz);
        if (static_cast<long>(harmonic) % 2 == 0 || std::fabs(f - harmonic * hz) > 100) between += p[b];
    }
    EXPECT_LT(Db(between / fundamental), -60.0);
}

TEST(SpeakerSynth, SilentWhenOffOrAtVolumeZeroOrAboveHearing) {
    struct Case {
        const char* what;
        std::uint32_t divisor;
        bool cone;
        int volume;
    } cases[] = {
        {"off, raw", 0, false, 100},   {"off, cone", 0, true, 100},       {"volume 0, raw", 1193, false, 0},
        {"volume 0, cone", 1193, true, 0}, {"ultrasound", 40, false, 100}, {"ultrasound, cone", 40, true, 100},
    };
    for (const Case& c : cases) {
        const auto x = Tone(c.divisor, c.cone, c.volume, 0);
        double peak = 0;
        for (float v : x) peak = std::max(peak, double(std::fabs(v)));
        EXPECT_EQ(peak, 0.0) << c.what;
    }
}

TEST(SpeakerSynth, TurningOffSettlesToExactSilence) {
    host::SpeakerSynth synth(kRate, false, 100);
    synth.SetDivisor(2711);
    std::vector<float> x(10000);
    synth.Render(x.data(), x.size());
    synth.SetDivisor(0);
    synth.Render(x.data(), host::SpeakerSynth::kTaps);  // the last step's tail
    synth.Render(x.data(), x.size());
    for (float v : x) ASSERT_EQ(v, 0.0f);
}

TEST(SpeakerSynth, SameDivisorAgainDoesNotRestartTheWave) {
    // The game sets its tone every frame; an unchanged tone must not click.
    host::SpeakerSynth once(kRate, true, 100), again(kRate, true, 100);
    once.SetDivisor(2711);
    std::vector<float> a(685 * 10), b(685 * 10);
    once.Render(a.data(), a.size());
    for (int frame = 0; frame < 10; ++frame) {
        again.SetDivisor(2711);
        again.Render(b.data() + frame * 685, 685);
    }
    EXPECT_EQ(a, b);
}

TEST(SpeakerSynth, ConeFollowsASmallSpeaker) {
    const auto highPass = host::Biquad::HighPass(120, std::numbers::sqrt2 / 2, kRate);
    const auto lowPass = host::Biquad::LowPass(4300, std::numbers::sqrt2 / 2, kRate);
    const auto gainDb = [&](double hz) {
        return 20 * std::log10(highPass.Gain(hz, kRate) * lowPass.Gain(hz, kRate));
    };
    EXPECT_NEAR(gainDb(1000), 0.0, 0.5);
    EXPECT_NEAR(gainDb(120), -3.0, 0.5);
    EXPECT_NEAR(gainDb(4300), -3.0, 0.5);
    EXPECT_LT(gainDb(30), -20.0);
    EXPECT_LT(gainDb(15000), -20.0);

    // And the synthesised 30 Hz tone loses its fundamental through the cone,
    // against a 1 kHz tone that passes (the two models play at levels of
    // their own, so only the ratio tells the response).
    const auto coneOverRaw = [](std::uint32_t divisor) {
        const double hz = host::kTimerClockHz / divisor;
        return PowerNear(Spectrum(Tone(divisor, true, 100, 24000)), hz) /
               PowerNear(Spectrum(Tone(divisor, false, 100, 24000)), hz);
    };
    EXPECT_LT(Db(coneOverRaw(39773) / coneOverRaw(1193)), -20.0);
}

TEST(SpeakerSynth, VolumeScalesTheLevel) {
    const auto loud = Tone(2711, false, 100);
    const auto quiet = Tone(2711, false, 25);
    for (std::size_t i = 0; i < loud.size(); i += 97) ASSERT_NEAR(quiet[i], loud[i] / 4, 1e-6);
    double peak = 0;
    for (float v : Tone(11931, true, 100)) peak = std::max(peak, double(std::fabs(v)));
    EXPECT_LT(peak, 1.0);  // the cone's ringing on a low tone does not clip
}

}  // namespace
