#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstring>

namespace host {

HeadlessHost::HeadlessHost(ScriptedInput input, std::FILE* trace, std::uint64_t maxRetraces, std::string tracePath)
    : input_(std::move(input)), trace_(trace), tracePath_(std::move(tracePath)), maxRetraces_(maxRetraces) {}

HeadlessHost::~HeadlessHost() {
    if (trace_ != nullptr) std::fclose(trace_);
}

void HeadlessHost::Show(const Screen&) {}

int HeadlessHost::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (traceLost_) return kExitTraceLost;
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
    if (trace_ == nullptr || traceLost_) return;
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fputc('\n', trace_);
    // A trace with frames missing would pass for a whole one: the run ends
    // at the next poll instead.
    if (std::ferror(trace_)) TraceLost();
}

void HeadlessHost::TraceLost() {
    if (!traceLost_)
        std::fprintf(stderr, "soruk: cannot write the trace %s: %s\n", tracePath_.c_str(), std::strerror(errno));
    traceLost_ = true;
}

int HeadlessHost::Shutdown(int status) {
    if (trace_ != nullptr) {
        errno = 0;
        if (std::fflush(trace_) != 0 || std::ferror(trace_)) TraceLost();
        if (std::fclose(trace_) != 0) TraceLost();
        trace_ = nullptr;
    }
    return traceLost_ ? kExitTraceLost : status;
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
    return std::make_unique<HeadlessHost>(std::move(*input), trace, options.maxRetraces, options.trace);
}

}  // namespace host
