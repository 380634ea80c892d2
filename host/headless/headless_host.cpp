#include "host/headless/headless_host.h"

#include <cerrno>
#include <cstring>

#include "host/png.h"

namespace host {

HeadlessHost::HeadlessHost(Script script, std::FILE* trace, std::uint64_t maxRetraces)
    : player_(std::move(script)), trace_(trace), maxRetraces_(maxRetraces) {}

HeadlessHost::~HeadlessHost() {
    if (trace_ != nullptr) std::fclose(trace_);
}

void HeadlessHost::Show(const Screen&) { ++frames_; }

int HeadlessHost::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (moment.atRetrace && moment.retrace > maxRetraces_) {
        std::fprintf(stderr, "soruk: stopped after %llu retraces\n", static_cast<unsigned long long>(maxRetraces_));
        return kExitMaxRetraces;
    }
    shots_.clear();
    player_.Step(moment, scanCodes, shots_);
    for (const auto& file : shots_) {
        if (!WritePng(file, 320, 200, ScreenRgb(screen)))
            std::fprintf(stderr, "soruk: cannot write the picture %s\n", file.c_str());
    }
    if (moment.waitingForKey && scanCodes.empty() && player_.Finished()) {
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

void HeadlessHost::Shutdown(int) {
    if (trace_ != nullptr) {
        std::fclose(trace_);
        trace_ = nullptr;
    }
}

std::unique_ptr<Host> MakeHeadlessHost(const Options& options, int& status) {
    Script script;
    std::string error;
    if (!LoadScript(options.input, script, error)) {
        std::fprintf(stderr, "soruk: %s\n", error.c_str());
        status = kExitUsage;
        return nullptr;
    }
    std::FILE* trace = nullptr;
    if (!options.trace.empty()) {
        trace = std::fopen(options.trace.c_str(), "wb");
        if (trace == nullptr) {
            std::fprintf(stderr, "soruk: cannot write the trace %s: %s\n", options.trace.c_str(), std::strerror(errno));
            status = kExitUsage;
            return nullptr;
        }
    }
    return std::make_unique<HeadlessHost>(std::move(script), trace, options.maxRetraces);
}

}  // namespace host
