// How loud the speaker plays: the tones of a real game of level 1, rendered
// by the synthesiser in both speaker models and measured the way a loudness
// meter does (ITU-R BS.1770: K-weighting, gated 400 ms blocks, true peak).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "host/speaker_synth.h"
#include "pc/clock.h"
#include "tests/support/run.h"

namespace {

constexpr int kRate = 48000;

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
