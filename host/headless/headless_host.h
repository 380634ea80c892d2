// The headless host: keys from an input script, time as fast as the CPU goes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/options.h"
#include "host/scripted_input.h"

namespace host {

class HeadlessHost : public Host {
public:
    HeadlessHost(ScriptedInput input, std::FILE* trace, std::uint64_t maxRetraces, std::string tracePath = {});
    ~HeadlessHost() override;

    void Show(const Screen& screen) override;
    int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) override;
    void Speaker(std::int64_t timeNs, std::uint32_t divisor) override;
    void Mode(int mode) override;
    bool Tracing() const override { return trace_ != nullptr; }
    void Trace(std::string_view line) override;
    int Shutdown(int status) override;

private:
    void TraceLost();

    ScriptedInput input_;
    std::FILE* trace_;
    std::string tracePath_;
    bool traceLost_ = false;  // a write of the trace failed: the run ends
    std::uint64_t maxRetraces_;
};

// Loads the script and opens the trace; null with status 2 and a message on
// standard error when either fails.
std::unique_ptr<Host> MakeHeadlessHost(const Options& options, int& status);

}  // namespace host
