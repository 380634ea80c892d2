// The speaker's sound: an SDL audio device fed by the synthesis, with the
// speaker's changes passed from the main thread to the audio thread.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/media/speaker_synth.h"

namespace host {

struct ToneChange {
    std::int64_t wallNs;
    std::uint32_t divisor;
};

// Speaker changes from the main thread to the audio thread, without locks so
// that neither can hold up the other.
class ToneQueue {
public:
    bool Push(const ToneChange& change) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t next = (head + 1) & (kSize - 1);
        if (next == tail_.load(std::memory_order_acquire)) return false;
        ring_[head] = change;
        head_.store(next, std::memory_order_release);
        return true;
    }
    const ToneChange* Front() const {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return nullptr;
        return &ring_[tail];
    }
    void Pop() { tail_.store((tail_.load(std::memory_order_relaxed) + 1) & (kSize - 1), std::memory_order_release); }

private:
    static constexpr std::size_t kSize = 1024;
    std::array<ToneChange, kSize> ring_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

class SpeakerOut {
public:
    SpeakerOut() = default;
    SpeakerOut(const SpeakerOut&) = delete;
    SpeakerOut& operator=(const SpeakerOut&) = delete;
    ~SpeakerOut() { Close(); }

    // Starts SDL's audio and opens the default device at 48 kHz; false with
    // the reason in error.
    bool Open(bool cone, int volume, std::string& error);
    void Close();

    // Main thread: the speaker changes at this wall time.
    void Change(std::int64_t wallNs, std::uint32_t divisor);

private:
    bool OpenDevice(bool cone, int volume, std::string& error);
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes);
    void Fill(std::int16_t* out, int count);

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<SpeakerSynth> synth_;
    std::vector<float> buffer_;
    std::int64_t latencyNs_ = 0;
    int rate_ = 48000;
    ToneQueue queue_;
    std::atomic<std::int64_t> lost_{-1};
};

}  // namespace host
