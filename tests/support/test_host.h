// A host for tests inside the test process: scan codes on demand, and a log
// of what the machine showed and sounded.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "host/host.h"

namespace soruk_test {

struct TestHostLog {
    std::uint64_t shows = 0;
    std::vector<std::uint64_t> pollRetraces;  // retrace number of each retrace-start poll
    std::vector<std::pair<std::int64_t, std::uint32_t>> speaker;
    std::vector<int> modes;
};

class TestHost : public host::Host {
public:
    explicit TestHost(std::shared_ptr<TestHostLog> log) : log_(std::move(log)) {}
    // Scan codes handed over at the next poll of any kind.
    std::deque<std::uint8_t>* queue = nullptr;

    void Show(const host::Screen&) override { ++log_->shows; }
    int Poll(const host::Moment& m, const host::Screen&, std::vector<std::uint8_t>& codes) override {
        if (m.atRetrace) log_->pollRetraces.push_back(m.retrace);
        if (queue != nullptr)
            while (!queue->empty()) {
                codes.push_back(queue->front());
                queue->pop_front();
            }
        return host::kRunOn;
    }
    void Speaker(std::int64_t t, std::uint32_t d) override { log_->speaker.emplace_back(t, d); }
    void Mode(int mode) override { log_->modes.push_back(mode); }

private:
    std::shared_ptr<TestHostLog> log_;
};

// Powers a fresh machine on with a TestHost; returns its log.
std::shared_ptr<TestHostLog> PowerOnTestMachine(std::deque<std::uint8_t>* queue = nullptr);

}  // namespace soruk_test
