#include "host/headless/headless_device.h"

#include <cstdio>
#include <cstdlib>

#include "host/media/png.h"
#include "host/pacing.h"
#include "host/replay/state_hash.h"

namespace host {
namespace {

class HeadlessDevice final : public Device {
public:
    // SORUK_DEVICE_LOG=FILE, for the tests of what a device is given: a line
    // per call, "show RETRACE PERIOD HASH" (the retrace of the poll before it,
    // the period the session gave and the screen's hash), "sound TIME
    // DIVISOR" and "news KIND".
    HeadlessDevice() {
        if (const char* log = std::getenv("SORUK_DEVICE_LOG"); log != nullptr && *log != '\0')
            log_ = std::fopen(log, "wb");
    }
    ~HeadlessDevice() override {
        if (log_ != nullptr) std::fclose(log_);
    }
    HeadlessDevice(const HeadlessDevice&) = delete;
    HeadlessDevice& operator=(const HeadlessDevice&) = delete;

    bool Live() const override { return false; }
    std::int64_t NowNs() override { return WallNowNs(); }
    void SleepUntil(std::int64_t) override {}
    void Poll(const Moment& moment, const Screen&, DeviceInput&) override {
        if (moment.atRetrace) polled_ = moment.retrace;
    }
    void Show(const Screen& screen, std::uint64_t period) override {
        if (log_ == nullptr) return;
        std::fprintf(log_, "show %llu %llu %s\n", static_cast<unsigned long long>(polled_),
                     static_cast<unsigned long long>(period), StateHash::Format(StateHash::OfScreen(screen)).c_str());
    }
    void Mode(int) override {}
    void Speaker(std::int64_t timeNs, std::int64_t, std::uint32_t divisor) override {
        if (log_ != nullptr) std::fprintf(log_, "sound %lld %u\n", static_cast<long long>(timeNs), divisor);
    }
    void Announced(const Announcement& news) override {
        if (log_ != nullptr) std::fprintf(log_, "news %d\n", static_cast<int>(news.kind));
    }
    bool Picture(const std::string& file, const Screen& screen, std::string& why) override {
        return WriteScreenPng(file, screen, &why);
    }
    void Close() override {}

private:
    std::FILE* log_ = nullptr;
    std::uint64_t polled_ = 0;
};

}  // namespace

std::unique_ptr<Device> MakeHeadlessDevice() {
    return std::make_unique<HeadlessDevice>();
}

}  // namespace host
