#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstring>

namespace host {

HeadlessHost::HeadlessHost(ScriptedInput input, std::FILE* trace, std::uint64_t maxRetraces)
    : input_(std::move(input)), trace_(trace), maxRetraces_(maxRetraces) {}

HeadlessHost::~HeadlessHost() {
    if (trace_ != nullptr) std::fclose(trace_);
}

void HeadlessHost::Show(const Screen&) {}

int HeadlessHost::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (moment.atRetrace && moment.retrace > maxRetraces_) {
        std::fprintf(stderr, "soruk: stopped after %llu retraces\n", static_cast<unsigned long long>(maxRetraces_));
        return kExitMaxRetraces;
    }
    input_.Step(moment, screen, scanCodes);
    if (moment.waitingForKey && scanCodes.empty() && input_.Finished()) {
        std::fputs("soruk: the input script ended while the game waits for a key\n", stderr);
        return kExitScriptEnded;
    }
    return kRunOn;
}

void HeadlessHost::Speaker(std::int64_t, std::uint32_t) {}
void HeadlessHost::Mode(int) {}

void HeadlessHost::Trace(std::string_view line) {
    if (trace_ == nullptr) return;
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fputc('\n', trace_);
}

void HeadlessHost::Shutdown() {
    if (trace_ != nullptr) {
        std::fclose(trace_);
        trace_ = nullptr;
    }
}

std::unique_ptr<Host> MakeHeadlessHost(const Options& options, int& status) {
    auto input = ScriptedInput::Load(options.input, status);
    if (!input) return nullptr;
    std::FILE* trace = nullptr;
    if (!options.trace.empty()) {
        trace = std::fopen(options.trace.c_str(), "wb");
        if (trace == nullptr) {
            std::fprintf(stderr, "soruk: cannot write the trace %s: %s\n", options.trace.c_str(), std::strerror(errno));
            status = kExitUsage;
            return nullptr;
        }
    }
    return std::make_unique<HeadlessHost>(std::move(*input), trace, options.maxRetraces);
}

}  // namespace host
