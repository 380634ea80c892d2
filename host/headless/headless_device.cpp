/*
 * Provides a Device that never holds the game back: SleepUntil returns at once, Poll leaves the
 * input as it was, and frames and sound are dropped. Two calls still do work: NowNs gives the wall
 * time and Picture writes the screen as a PNG.
 */
#include "host/headless/headless_device.h"

#include "host/media/png.h"
#include "host/pacing.h"

namespace host {
namespace {

class HeadlessDevice final : public Device {
public:
    bool Live() const override { return false; }
    std::int64_t NowNs() override { return WallNowNs(); }
    void SleepUntil(std::int64_t) override {}
    void Poll(const Moment&, const Screen&, DeviceInput&) override {}
    void Show(const Screen&, std::uint64_t) override {}
    void Mode(int) override {}
    void Speaker(std::int64_t, std::int64_t, std::uint32_t) override {}
    bool Picture(const std::string& file, const Screen& screen, std::string& why) override {
        return WriteScreenPng(file, screen, &why);
    }
    void Close() override {}
};

}  // namespace

std::unique_ptr<Device> MakeHeadlessDevice() {
    return std::make_unique<HeadlessDevice>();
}

}  // namespace host
