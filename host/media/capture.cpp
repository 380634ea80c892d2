#include "host/media/capture.h"

#include <algorithm>

#include "host/media/atomic_file.h"
#include "host/media/speaker_synth.h"
#include "host/module_loader.h"

namespace host {

std::int64_t SampleAt(std::int64_t timeNs) {
    // t x 48000 / 1e9 = t x 6 / 125000, rounded up, free of overflow.
    const std::int64_t whole = timeNs / 125000, rest = timeNs % 125000;
    return whole * 6 + (rest * 6 + 124999) / 125000;
}

std::unique_ptr<MediaSink> MakeEncoder(const CaptureSettings& settings, std::string& error) {
    std::string why;
    if (auto make = reinterpret_cast<MakeEncoderFn>(ModuleEntry(kCaptureModule, kCaptureEntry, why))) {
        return std::unique_ptr<MediaSink>(make(&settings, &error));
    }
    error = std::string("cannot open the video module ") + kCaptureModule + ": " + why;
    return nullptr;
}

Capture::Capture() = default;
Capture::~Capture() = default;

bool Capture::Open(const CaptureSettings& settings, std::string& error) {
    sinks_.clear();
    // Only ever in place of a regular file (never through a link, into a
    // device or a pipe), as every file the game writes.
    for (const std::string* path : {&settings.video, &settings.wav}) {
        std::string why;
        if (!path->empty() && !CanWriteAtomically(*path, why)) {
            error = *path + ": cannot write: " + why;
            return false;
        }
    }
    if (!settings.video.empty()) {
        auto sink = MakeEncoder(settings, error);
        if (!sink) return false;
        sinks_.push_back(std::move(sink));
    }
    if (!settings.wav.empty()) {
        auto sink = MakeWavWriter(settings.wav, error);
        if (!sink) return false;
        sinks_.push_back(std::move(sink));
    }
    synth_ = std::make_unique<SpeakerSynth>(kCaptureSampleRate, settings.cone, settings.volume);
    buffer_.assign(4096, 0.0f);
    return true;
}

void Capture::Fail(MediaSink& sink) {
    failed_ = true;
    error_ = sink.Error();
}

void Capture::SoundTo(std::int64_t sample) {
    while (!failed_ && sample_ < sample) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(sample - sample_, std::int64_t(buffer_.size())));
        synth_->Render(buffer_.data(), n);
        sample_ += static_cast<std::int64_t>(n);
        for (auto& sink : sinks_)
            if (!sink->Sound(buffer_.data(), n)) return Fail(*sink);
    }
}

void Capture::Picture(const Screen& screen, std::uint64_t period) {
    if (failed_ || !synth_) return;
    if (!started_) {
        started_ = true;
        first_ = period;
        firstSample_ = SampleAt(RetraceStartNs(period));
        sample_ = firstSample_;
    }
    if (period < first_ + pictures_) return;  // shown already
    // Sound first, so that the sinks get both in time order.
    SoundTo(SampleAt(RetraceStartNs(period)));
    // Every period has a picture; should one ever be skipped, the one that
    // follows stands in for it and the timing stays exact.
    while (!failed_ && first_ + pictures_ <= period) {
        for (auto& sink : sinks_)
            if (!sink->Picture(screen, pictures_)) return Fail(*sink);
        ++pictures_;
    }
}

void Capture::Speaker(std::int64_t timeNs, std::uint32_t divisor) {
    if (failed_ || !synth_) return;
    if (started_) SoundTo(SampleAt(timeNs));
    synth_->SetDivisor(divisor);
}

bool Capture::Finish(std::string& error) {
    if (started_) SoundTo(SampleAt(RetraceStartNs(first_ + pictures_)));
    bool ok = !failed_;
    if (!ok) error = error_;
    for (auto& sink : sinks_) {
        std::string why;
        if (!sink->Finish(why) && ok) {
            ok = false;
            error = why;
        }
    }
    sinks_.clear();
    return ok;
}

}  // namespace host
