/*
 * Queues pictures and speaker changes from the game and replays them in order into a Capture that
 * lives wholly on the worker thread, in Run. One mutex guards the queue, the count of waiting
 * pictures and the flags, and posted_ wakes the worker. A stop item ends the loop, and what was
 * queued before it is still encoded.
 */
#include "host/media/capture_thread.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {
namespace {
// Ten seconds of pictures at most wait for the encoder (about 45 MB); a
// machine that slow gets a capture that ends there rather than a game that stalls.
constexpr std::size_t kMostWaiting = 700;
}  // namespace

// thread_ is declared last, so the mutex, queue and flags exist before Run starts using them.
CaptureThread::CaptureThread(CaptureSettings settings, std::uint32_t divisor)
    : settings_(std::move(settings)), divisor_(divisor), thread_([this] { Run(); }) {}

CaptureThread::~CaptureThread() {
    Stop();
    if (thread_.joinable()) thread_.join();
}

void CaptureThread::Post(Item item) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_ || overrun_) return;
        if (item.kind == Item::kPicture) {
            // With 700 pictures waiting, the next one becomes the stop item behind them, and later
            // posts are dropped. Speaker changes don't count towards the limit.
            if (pictures_ >= kMostWaiting) {
                overrun_ = true;
                item = Item(Item::kStop);
            } else {
                ++pictures_;
            }
        }
        items_.push_back(std::move(item));
    }
    posted_.notify_one();
}

void CaptureThread::Picture(const Screen& screen, std::uint64_t period) {
    Item item(Item::kPicture);
    item.period = period;
    item.mode = screen.mode;
    // A copy of 64000 + 768 bytes, since the program may draw on before the worker gets to it.
    item.bytes.reserve(kScreenBytes + kDacBytes);
    item.bytes.insert(item.bytes.end(), screen.vram, screen.vram + kScreenBytes);
    item.bytes.insert(item.bytes.end(), screen.dac, screen.dac + kDacBytes);
    Post(std::move(item));
}

void CaptureThread::Speaker(std::int64_t timeNs, std::uint32_t divisor) {
    Item item(Item::kSpeaker);
    item.timeNs = timeNs;
    item.divisor = divisor;
    Post(std::move(item));
}

void CaptureThread::Stop() {
    // Posted before stopped_ is set: the other way round Post would drop it, and the worker would
    // wait for ever.
    Post(Item(Item::kStop));
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

bool CaptureThread::Done() const {
    std::lock_guard lock(mutex_);
    return done_;
}

void CaptureThread::Run() {
    YieldCpu();
    Capture capture;
    std::string error;
    bool open = capture.Open(settings_, error);
    // Hands over the tone already sounding before the first picture starts the capture.
    if (open) capture.Speaker(0, divisor_);
    for (;;) {
        Item item;
        {
            // The lock covers only taking the item out, so Post never waits for the encoding
            // below.
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [&] { return !items_.empty(); });
            item = std::move(items_.front());
            items_.pop_front();
            if (item.kind == Item::kPicture) --pictures_;
        }
        if (item.kind == Item::kStop) break;
        // After a failed open, items are still taken and discarded until the stop arrives.
        if (!open) continue;
        if (item.kind == Item::kSpeaker) {
            capture.Speaker(item.timeNs, item.divisor);
        } else {
            const Screen screen{item.bytes.data(), item.bytes.data() + kScreenBytes, item.mode};
            capture.Picture(screen, item.period);
        }
    }
    bool overrun = false;
    {
        std::lock_guard lock(mutex_);
        overrun = overrun_;
    }
    if (open && capture.Finish(error)) {
        std::fprintf(stderr, "soruk: saved %s (%llu frames)%s\n", settings_.video.c_str(),
                     static_cast<unsigned long long>(capture.Pictures()),
                     overrun ? ", cut short: the encoder could not keep up" : "");
    } else {
        std::fprintf(stderr, "soruk: the capture is not written: %s\n", error.c_str());
        // The name was claimed with an empty file; nothing came to stand under it.
        struct stat st {};
        if (::stat(settings_.video.c_str(), &st) == 0 && st.st_size == 0) ::unlink(settings_.video.c_str());
    }
    // Set last, so Done turns true only after the outcome has been reported.
    std::lock_guard lock(mutex_);
    done_ = true;
}

}  // namespace host
