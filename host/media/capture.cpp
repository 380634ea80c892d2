#include "host/media/capture.h"

#include <algorithm>

#include "host/atomic_file.h"
#include "host/media/speaker_timeline.h"

namespace host {

std::int64_t SampleAt(std::int64_t timeNs) {
    return SpeakerTimeline::SampleAt(kCaptureSampleRate, timeNs);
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
    speaker_ = std::make_unique<SpeakerTimeline>(kCaptureSampleRate, settings.cone, settings.volume);
    return true;
}

void Capture::Fail(MediaSink& sink) {
    failed_ = true;
    error_ = sink.Error();
}

void Capture::SoundTo(std::int64_t timeNs) {
    speaker_->RenderTo(timeNs, [this](const float* samples, std::size_t n) { return Feed(samples, n); });
}

bool Capture::Feed(const float* samples, std::size_t n) {
    for (auto& sink : sinks_) {
        if (!sink->Sound(samples, n)) {
            Fail(*sink);
            return false;
        }
    }
    return true;
}

void Capture::Picture(const Screen& screen, std::uint64_t period) {
    if (failed_ || !speaker_) return;
    if (!speaker_->Started()) {
        first_ = period;
        speaker_->Start(RetraceStartNs(period));
    }
    if (period < first_ + pictures_) return;  // shown already
    // Sound first, so that the sinks get both in time order.
    SoundTo(RetraceStartNs(period));
    // Every period has a picture; should one ever be skipped, the one that
    // follows stands in for it and the timing stays exact.
    while (!failed_ && first_ + pictures_ <= period) {
        for (auto& sink : sinks_)
            if (!sink->Picture(screen, pictures_)) return Fail(*sink);
        ++pictures_;
    }
}

void Capture::Speaker(std::int64_t timeNs, std::uint32_t divisor) {
    if (failed_ || !speaker_) return;
    speaker_->Change(timeNs, divisor, [this](const float* samples, std::size_t n) { return Feed(samples, n); });
}

bool Capture::Finish(std::string& error) {
    if (speaker_ && !failed_) SoundTo(RetraceStartNs(first_ + pictures_));
    std::string why = error_;
    const MediaSink* broken = nullptr;
    for (auto& sink : sinks_) {
        if (failed_) break;
        if (!sink->Complete(why)) {
            broken = sink.get();
            failed_ = true;
        }
    }
    if (failed_) {
        // One file of the capture failed: the others would pass for whole
        // ones of a shorter game, so they go too.
        std::string dropped;
        for (auto& sink : sinks_) {
            sink->GiveUp();
            if (sink.get() != broken && (broken != nullptr || sink->Error().empty()))
                dropped += (dropped.empty() ? "" : ", ") + sink->Path();
        }
        error = why + (dropped.empty() ? "" : "; not kept either: " + dropped);
        sinks_.clear();
        return false;
    }
    bool ok = true;
    for (auto& sink : sinks_) {
        if (!sink->PutInPlace(why) && ok) {
            ok = false;
            error = why;
        }
    }
    sinks_.clear();
    return ok;
}

}  // namespace host
