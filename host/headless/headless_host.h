// The headless host: keys from an input script, time as fast as the CPU goes.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/media/capture.h"
#include "host/options.h"
#include "host/replay/scripted_input.h"

namespace host {

class HeadlessHost : public Host {
public:
    // options: the trace's name, the retrace limit, the capture, --record and --verify.
    HeadlessHost(ScriptedInput input, std::FILE* trace, const Options& options);
    ~HeadlessHost() override;

    // Starts the capture the options ask for; false with error set if it cannot.
    bool StartCapture(std::string& error);

    void Show(const Screen& screen) override;
    int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) override;
    void Speaker(std::int64_t timeNs, std::uint32_t divisor) override;
    void Mode(int mode) override;
    bool Tracing() const override { return trace_ != nullptr || input_.Checking() || recording_; }
    void Trace(std::string_view line) override;
    int Shutdown(int status) override;

private:
    void TraceLost();

    ScriptedInput input_;
    std::FILE* trace_;
    Options options_;
    bool traceLost_ = false;  // a write of the trace failed: the run ends
    std::unique_ptr<Capture> capture_;
    std::uint64_t period_ = 0;  // the retrace that started the period now scanned out
    int ending_ = kExitNormal;  // the status this host ended the program with
    bool recording_ = false;
    ScriptRecorder recorder_;
    StateHash hash_;
    bool polled_ = false;
    std::uint64_t firstRetrace_ = 0;
    std::int64_t startNs_ = 0;  // wall clock at the start, for --verify's report
    bool shutDown_ = false;
};

// Loads the script and opens the trace and the capture; null with status set
// and a message on standard error when one fails.
std::unique_ptr<Host> MakeHeadlessHost(const Options& options, int& status);

}  // namespace host
