// A capture of a game played in the window, made on a thread of its own so
// that no frame of play ever waits for the encoder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/media/capture.h"

namespace host {

class CaptureThread {
public:
    // Starts at once; the encoder is loaded and the file opened on the thread.
    // divisor: the speaker as it is now.
    CaptureThread(CaptureSettings settings, std::uint32_t divisor);
    ~CaptureThread();  // completes the file (waits for the thread)
    CaptureThread(const CaptureThread&) = delete;
    CaptureThread& operator=(const CaptureThread&) = delete;

    // Copies the picture and goes on; never blocks for long.
    void Picture(const Screen& screen, std::uint64_t period);
    void Speaker(std::int64_t timeNs, std::uint32_t divisor);
    // The capture ends here; the file is completed on the thread, which says
    // on standard error what became of it.
    void Stop();
    bool Done() const;

    const std::string& Path() const { return settings_.video; }

private:
    struct Item {
        enum Kind { kPicture, kSpeaker, kStop } kind = kStop;
        Item() = default;
        explicit Item(Kind k) : kind(k) {}
        std::uint64_t period = 0;
        std::int64_t timeNs = 0;
        std::uint32_t divisor = 0;
        int mode = 0;
        std::vector<std::uint8_t> bytes;  // video memory, then the DAC
    };
    void Post(Item item);
    void Run();

    CaptureSettings settings_;
    std::uint32_t divisor_;
    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Item> items_;
    std::size_t pictures_ = 0;  // pictures waiting
    bool stopped_ = false;      // Stop was called
    bool overrun_ = false;      // the thread fell too far behind: the rest is dropped
    bool done_ = false;
    std::thread thread_;
};

}  // namespace host
