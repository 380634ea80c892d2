#include "host/sdl/audio.h"

#include <algorithm>
#include <cmath>

#include "host/pacing.h"
#include "host/sdl/native.h"

namespace host {
namespace {
constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 512;  // about 10 ms
}  // namespace

bool SpeakerOut::Open(bool cone, int volume, std::string& error) {
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    if (OpenDevice(cone, volume, error)) return true;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

bool SpeakerOut::OpenDevice(bool cone, int volume, std::string& error) {
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kAudioSamples;
    want.callback = &SpeakerOut::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts if the device differs, and the
    // synthesis keeps its own rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        error = SDL_GetError();
        return false;
    }
    synth_ = std::make_unique<SpeakerSynth>(have.freq, cone, volume);
    buffer_.assign(have.samples ? have.samples : kAudioSamples, 0.0f);
    // A block covers wall time a little in the past, so that the changes
    // it should hold have all been posted when it is filled.
    latencyNs_ = static_cast<std::int64_t>(buffer_.size()) * 1'000'000'000 / have.freq + 2'000'000;
    rate_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerOut::Close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SpeakerOut::Change(std::int64_t wallNs, std::uint32_t divisor) {
    if (!device_) return;
    // Once a change was lost to a full queue, only the latest counts
    // until the audio thread has taken it.
    if (lost_.load(std::memory_order_acquire) >= 0 || !queue_.Push({wallNs, divisor}))
        lost_.store(divisor, std::memory_order_release);
}

void SDLCALL SpeakerOut::Callback(void* self, Uint8* stream, int bytes) {
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    int count = bytes / 2;
    while (count > 0) {
        const int n = std::min(count, static_cast<int>(static_cast<SpeakerOut*>(self)->buffer_.size()));
        static_cast<SpeakerOut*>(self)->Fill(out, n);
        out += n;
        count -= n;
    }
}

void SpeakerOut::Fill(std::int16_t* out, int count) {
    const std::int64_t start = WallNowNs() - latencyNs_;  // the wall time of out[0]
    if (!queue_.Front()) {
        const std::int64_t lost = lost_.exchange(-1, std::memory_order_acq_rel);
        if (lost >= 0) synth_->SetDivisor(static_cast<std::uint32_t>(lost));
    }
    int done = 0;
    for (;;) {
        const ToneChange* change = queue_.Front();
        int until = count;
        if (change) {
            const double at = double(change->wallNs - start) * rate_ * 1e-9;
            if (at < count)
                until = at <= done ? done : static_cast<int>(at);
            else
                change = nullptr;  // for a later block
        }
        synth_->Render(buffer_.data() + done, static_cast<std::size_t>(until - done));
        done = until;
        if (!change) break;
        synth_->SetDivisor(change->divisor);
        queue_.Pop();
    }
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(buffer_[i], -1.0f, 1.0f) * 32767.0f));
}

}  // namespace host
