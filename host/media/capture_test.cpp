// The capture's timing against the virtual clock, seen by a sink of its own.
#include "host/media/capture.h"

#include "host/media/speaker_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Seen {
    std::vector<std::uint64_t> frames;
    std::vector<int> firstPixel;       // vram[0] of each picture
    std::vector<std::size_t> soundAt;  // samples received before each picture
    std::vector<float> sound;
    bool finished = false;
};

class Recorder final : public host::MediaSink {
public:
    explicit Recorder(Seen& seen) : seen_(seen) {}
    bool Picture(const host::Screen& screen, std::uint64_t frame) override {
        seen_.frames.push_back(frame);
        seen_.firstPixel.push_back(screen.vram[0]);
        seen_.soundAt.push_back(seen_.sound.size());
        return true;
    }
    bool Sound(const float* samples, std::size_t count) override {
        seen_.sound.insert(seen_.sound.end(), samples, samples + count);
        return true;
    }
    bool Complete(std::string&) override { return true; }
    bool PutInPlace(std::string&) override { return seen_.finished = true; }
    void GiveUp() override {}
    std::string Error() const override { return {}; }
    const std::string& Path() const override { return path_; }

private:
    Seen& seen_;
    std::string path_ = "seen";
};

std::size_t Samples(std::uint64_t from, std::uint64_t to) {
    return static_cast<std::size_t>(host::SampleAt(host::RetraceStartNs(to)) -
                                    host::SampleAt(host::RetraceStartNs(from)));
}

TEST(CaptureTiming, SoundRunsToEachPictureAndItsChangesLandOnTheirSample) {
    std::vector<std::uint8_t> vram(host::kScreenBytes), dac(host::kDacBytes);
    Seen seen;
    host::Capture capture;
    host::CaptureSettings settings;
    settings.cone = false;  // the raw wave: silence is exactly zero
    std::string error;
    ASSERT_TRUE(capture.Open(settings, error)) << error;
    capture.Attach(std::make_unique<Recorder>(seen));
    // Started mid-game, as F10 does, with a 1000 Hz tone already on.
    capture.Speaker(0, 1193);
    const std::int64_t off = host::RetraceStartNs(107) + 5'000'000;
    for (std::uint64_t period = 100; period < 110; ++period) {
        if (period == 108) capture.Speaker(off, 0);
        vram[0] = static_cast<std::uint8_t>(period);
        capture.Picture({vram.data(), dac.data(), 0x13}, period);
    }
    ASSERT_TRUE(capture.Finish(error)) << error;
    EXPECT_TRUE(seen.finished);
    EXPECT_EQ(seen.frames, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Each picture comes with the sound up to its own start, and the end
    // with the sound to the end of the last period.
    for (std::size_t k = 0; k < seen.frames.size(); ++k) EXPECT_EQ(seen.soundAt[k], Samples(100, 100 + k)) << k;
    ASSERT_EQ(seen.sound.size(), Samples(100, 110));
    // The tone stops at its sample: a step is heard in full kTaps samples late.
    const auto stop = static_cast<std::size_t>(host::SampleAt(off) - host::SampleAt(host::RetraceStartNs(100)));
    double before = 0, after = 0;
    for (std::size_t i = stop - 400; i < stop; ++i) before = std::max(before, double(std::fabs(seen.sound[i])));
    for (std::size_t i = stop + host::SpeakerSynth::kTaps; i < seen.sound.size(); ++i)
        after = std::max(after, double(std::fabs(seen.sound[i])));
    EXPECT_GT(before, 0.05);
    EXPECT_EQ(after, 0.0);
}

TEST(CaptureTiming, APeriodNeverShownIsFilledAndTimingStaysExact) {
    std::vector<std::uint8_t> vram(host::kScreenBytes), dac(host::kDacBytes);
    Seen seen;
    host::Capture capture;
    std::string error;
    ASSERT_TRUE(capture.Open({}, error)) << error;
    capture.Attach(std::make_unique<Recorder>(seen));
    for (std::uint64_t period : {0u, 1u, 3u, 3u, 4u}) {
        vram[0] = static_cast<std::uint8_t>(period);
        capture.Picture({vram.data(), dac.data(), 0x13}, period);
    }
    ASSERT_TRUE(capture.Finish(error));
    // Period 2 shows the picture that followed it; period 3 only once.
    EXPECT_EQ(seen.frames, (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(seen.firstPixel, (std::vector<int>{0, 1, 3, 3, 4}));
    EXPECT_EQ(seen.sound.size(), Samples(0, 5));
}

// A change of the speaker is heard from the first sample at or after it,
// whenever in a period it comes: the capture is the same as one without it
// up to that sample and differs within the step's kTaps samples; a tone
// turned off is then exactly silent, one turned on holds its level for
// half its period (2711: 54.5 samples).
TEST(CaptureTiming, AChangeIsHeardFromTheFirstSampleAtOrAfterIt) {
    constexpr std::int64_t kRate = host::kCaptureSampleRate, kSecond = 1'000'000'000;
    const auto sampleAt = [](std::int64_t ns) { return (ns * kRate + kSecond - 1) / kSecond; };
    const auto capture = [](std::int64_t at, std::uint32_t from, std::uint32_t to) {
        std::vector<std::uint8_t> vram(host::kScreenBytes), dac(host::kDacBytes);
        Seen seen;
        host::Capture c;
        host::CaptureSettings settings;
        settings.cone = false;
        std::string error;
        EXPECT_TRUE(c.Open(settings, error)) << error;
        c.Attach(std::make_unique<Recorder>(seen));
        c.Speaker(0, from);
        for (std::uint64_t period = 10; period < 16; ++period) {
            if (at >= 0 && at < host::RetraceStartNs(period)) {
                c.Speaker(at, to);
                at = -1;
            }
            c.Picture({vram.data(), dac.data(), 0x13}, period);
        }
        EXPECT_TRUE(c.Finish(error)) << error;
        return seen.sound;
    };
    const std::int64_t start = host::RetraceStartNs(10);
    const struct {
        const char* what;
        std::int64_t at;
        std::uint32_t from, to;
    } cases[] = {
        {"off mid-period", host::RetraceStartNs(12) + 5'000'000, 1193, 0},
        {"on mid-period", host::RetraceStartNs(12) + 5'000'000, 0, 2711},
        {"off at a retrace start", host::RetraceStartNs(13), 2711, 0},
        {"on on a sample", 187'500'000, 0, 2711},  // sample 9000
        {"on a nanosecond after a sample", 187'500'001, 0, 2711},
        {"another tone", host::RetraceStartNs(11) + 3'333'333, 1193, 2711},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.at, start);
        const std::vector<float> changed = capture(c.at, c.from, c.to), before = capture(-1, c.from, 0);
        ASSERT_EQ(changed.size(), before.size());
        const auto heard = static_cast<std::size_t>(sampleAt(c.at) - sampleAt(start));
        std::size_t first = 0;
        while (first < changed.size() && changed[first] == before[first]) ++first;
        EXPECT_GE(first, heard);
        EXPECT_LT(first, heard + host::SpeakerSynth::kTaps);
        const std::size_t settled = heard + host::SpeakerSynth::kTaps;
        if (c.to == 0) {  // into silence: exactly none once the step is heard in full
            for (std::size_t i = settled; i < changed.size(); ++i) ASSERT_EQ(changed[i], 0.0f) << i;
        } else if (c.from == 0) {  // out of it: the tone's level until its first edge, half a period on
            EXPECT_NE(changed[settled], 0.0f);
            for (std::size_t i = settled; i < heard + 50; ++i) ASSERT_EQ(changed[i], changed[settled]) << i;
        }
    }
}

}  // namespace
