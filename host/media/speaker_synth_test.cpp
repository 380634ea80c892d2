// The speaker's synthesis: pitch, freedom from aliasing, silence, the cone.
#include "host/media/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "tests/support/run.h"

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

double BinHz(std::size_t bin) {
    return double(bin) * kRate / double(kN);
}

// Power within a few bins of a frequency (the window's main lobe is 8 wide).
double PowerNear(const std::vector<double>& p, double hz) {
    const auto centre = static_cast<std::ptrdiff_t>(std::lround(hz * double(kN) / kRate));
    double sum = 0;
    for (std::ptrdiff_t b = centre - 6; b <= centre + 6; ++b)
        if (b >= 0 && b < static_cast<std::ptrdiff_t>(p.size())) sum += p[static_cast<std::size_t>(b)];
    return sum;
}

double Db(double ratio) {
    return 10 * std::log10(ratio);
}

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
        {"off, raw", 0, false, 100},       {"off, cone", 0, true, 100},    {"volume 0, raw", 1193, false, 0},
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
    const auto gainDb = [&](double hz) { return 20 * std::log10(highPass.Gain(hz, kRate) * lowPass.Gain(hz, kRate)); };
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

// ---------------------------------------------------------------------------
// How loud the speaker plays: the tones of a real game of level 1, rendered
// by the synthesiser in both speaker models and measured the way a loudness
// meter does (ITU-R BS.1770: K-weighting, gated 400 ms blocks, true peak).
// Level 1 played as the loudness bench plays it: sweeps left and right,
// shooting as fast as the bow allows.
std::string Level1Script(int shots, int gap) {
    std::string s = "until getch\ntap enter\nuntil getch\ntap space\nuntil play\ndown right\n";
    std::string dir = "right";
    for (int k = 0; k < shots; ++k) {
        if (k % 17 == 16) {
            s += "up " + dir + "\n";
            dir = dir == "right" ? "left" : "right";
            s += "down " + dir + "\n";
        }
        s += "tap space\nwait " + std::to_string(gap) + "\n";
    }
    return s + "up " + dir + "\ntap esc\n";
}

// The speaker's tone in each traced frame, held until the next frame.
struct ToneSpan {
    long retrace;
    long hz;
};

std::vector<ToneSpan> TonesOfPlay(int shots, int gap) {
    const auto r = soruk_test::RunGame(Level1Script(shots, gap));
    EXPECT_EQ(0, r.status) << r.err;
    std::vector<ToneSpan> tones;
    for (const auto& line : r.trace)
        tones.push_back({soruk_test::TraceInt(line, "retrace"), soruk_test::TraceInt(line, "tone")});
    return tones;
}

std::vector<float> Render(const std::vector<ToneSpan>& tones, bool cone, int volume) {
    host::SpeakerSynth synth(kRate, cone, volume);
    std::vector<float> out;
    if (tones.empty()) return out;
    const double samplesPerRetrace = kRate * 1e-9 * double(host::kRetraceNumeratorNs) / host::kRetraceDenominator;
    for (std::size_t i = 0; i + 1 < tones.size(); ++i) {
        synth.SetDivisor(
            tones[i].hz ? static_cast<std::uint32_t>(std::lround(host::kTimerClockHz / double(tones[i].hz))) : 0);
        const auto end =
            static_cast<std::size_t>(double(tones[i + 1].retrace - tones.front().retrace) * samplesPerRetrace);
        const std::size_t start = out.size();
        if (end <= start) continue;
        out.resize(end);
        synth.Render(out.data() + start, end - start);
    }
    return out;
}

// BS.1770 K-weighting at 48 kHz: the head's high shelf, then the revised
// low-frequency B-curve high-pass (the standard's own coefficients).
struct Section {
    double b0, b1, b2, a1, a2;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    double Step(double x) {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1, x1 = x, y2 = y1, y1 = y;
        return y;
    }
};

double IntegratedLufs(const std::vector<float>& x) {
    Section shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    Section highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    std::vector<double> squares(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double k = highPass.Step(shelf.Step(x[i]));
        squares[i] = k * k;
    }
    // Mean squares of 400 ms blocks overlapping by 75 %.
    constexpr std::size_t kBlock = kRate * 4 / 10, kHop = kBlock / 4;
    std::vector<double> blocks;
    for (std::size_t at = 0; at + kBlock <= squares.size(); at += kHop) {
        double sum = 0;
        for (std::size_t i = at; i < at + kBlock; ++i) sum += squares[i];
        blocks.push_back(sum / kBlock);
    }
    const auto lufs = [](double meanSquare) { return -0.691 + 10 * std::log10(meanSquare); };
    const auto gatedMean = [&](double gate) {
        double sum = 0;
        int n = 0;
        for (double z : blocks)
            if (z > 0 && lufs(z) > gate) sum += z, ++n;
        return n ? sum / n : 0.0;
    };
    const double relativeGate = lufs(gatedMean(-70.0)) - 10.0;
    return lufs(gatedMean(std::max(-70.0, relativeGate)));
}

// Peak of the signal between its samples too: 4 times oversampled through a
// Kaiser-windowed sinc of 16 taps, in dB of full scale.
double TruePeakDb(const std::vector<float>& x) {
    constexpr int kUp = 4, kHalf = 8;
    std::vector<std::vector<double>> phases(kUp, std::vector<double>(2 * kHalf));
    for (int p = 0; p < kUp; ++p)
        for (int j = 0; j < 2 * kHalf; ++j) {
            const double t = j - kHalf + 1 - double(p) / kUp;  // distance from the sample
            const double r = t / kHalf;
            const double window =
                r * r < 1 ? std::cyl_bessel_i(0.0, 6.0 * std::sqrt(1 - r * r)) / std::cyl_bessel_i(0.0, 6.0) : 0.0;
            phases[p][j] = (t == 0 ? 1.0 : std::sin(std::numbers::pi * t) / (std::numbers::pi * t)) * window;
        }
    double peak = 0;
    for (std::size_t i = kHalf; i + kHalf < x.size(); ++i)
        for (int p = 0; p < kUp; ++p) {
            double v = 0;
            for (int j = 0; j < 2 * kHalf; ++j) v += phases[p][j] * x[i + j - kHalf + 1];
            peak = std::max(peak, std::fabs(v));
        }
    return 20 * std::log10(peak);
}

TEST(SpeakerLevel, PlaySitsNearMinus20LufsWithHeadroomInBothModels) {
    // Busy play (an arrow every seven retraces) and sparse play (one every
    // half second), each about forty seconds.
    struct Case {
        const char* what;
        int shots, gap;
    } cases[] = {{"busy", 300, 6}, {"sparse", 80, 34}};
    for (const Case& c : cases) {
        const auto tones = TonesOfPlay(c.shots, c.gap);
        ASSERT_GT(tones.size(), 2000u) << c.what;
        const auto cone = Render(tones, true, 100);
        const auto raw = Render(tones, false, 100);
        const double coneLufs = IntegratedLufs(cone), rawLufs = IntegratedLufs(raw);
        EXPECT_NEAR(coneLufs, -20.0, 2.0) << c.what;
        EXPECT_NEAR(rawLufs, -20.0, 2.0) << c.what;
        EXPECT_NEAR(coneLufs, rawLufs, 2.0) << c.what;
        EXPECT_LE(TruePeakDb(cone), -3.0) << c.what;
        EXPECT_LE(TruePeakDb(raw), -3.0) << c.what;
    }
}

TEST(SpeakerLevel, FullVolumeNeverClips) {
    // The hardest cases for headroom: the lowest tones (the cone rings on
    // every edge), and a tone changed every few samples, which restarts the
    // wave so that edges pile up inside one kernel's length.
    for (bool cone : {false, true}) {
        host::SpeakerSynth synth(kRate, cone, 100);
        std::vector<float> x(kRate / 4);
        double peak = 0;
        for (std::uint32_t divisor : {65535u, 39773u, 11931u, 2711u, 1193u, 100u, 60u}) {
            synth.SetDivisor(divisor);
            synth.Render(x.data(), x.size());
            for (float v : x) peak = std::max(peak, double(std::fabs(v)));
        }
        for (int i = 0; i < 20000; ++i) {
            synth.SetDivisor(60u + static_cast<std::uint32_t>((i * 7919) % 40000));
            synth.Render(x.data(), 1 + i % 5);
            for (int k = 0; k <= i % 5; ++k) peak = std::max(peak, double(std::fabs(x[static_cast<std::size_t>(k)])));
        }
        EXPECT_LT(20 * std::log10(peak), -3.0) << (cone ? "cone" : "raw");
    }
}

}  // namespace
