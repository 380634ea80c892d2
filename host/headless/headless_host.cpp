/*
 * Runs the game from an input script without a window, and writes the trace, capture and recording
 * that the options ask for. Poll steers the run: it steps the script, which adds its keys, and
 * returns kRunOn or the status to end with. Each trace line goes to the script and the state hash
 * before the trace file, so checks work without that file. A failed trace or capture ends the run
 * at the next Poll. Shutdown then completes the outputs once and settles the exit status.
 */
#include "host/headless/headless_host.h"

#include <cerrno>
#include <chrono>
#include <cstring>

namespace host {
namespace {
// The steady clock does not jump when the system time is set. Its start is arbitrary, so the
// difference of two readings is what counts.
std::int64_t WallNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

HeadlessHost::HeadlessHost(ScriptedInput input, std::FILE* trace, const Options& options)
    : input_(std::move(input)),
      trace_(trace),
      options_(options),
      recording_(!options.record.empty()),
      startNs_(WallNs()) {}

// Shutdown closes the trace and clears the pointer, so this covers a host dropped without it.
HeadlessHost::~HeadlessHost() {
    if (trace_ != nullptr) std::fclose(trace_);
}

// With neither a video nor a sound file asked for, capture_ stays null, which Show, Speaker and
// Poll take as no capture.
bool HeadlessHost::StartCapture(std::string& error) {
    if (options_.capture.empty() && options_.wav.empty()) return true;
    CaptureSettings settings;
    settings.video = options_.capture;
    settings.wav = options_.wav;
    settings.scale = options_.captureScale;
    settings.squarePixels = options_.squarePixels;
    settings.cone = options_.speaker == SpeakerModel::Cone;
    settings.volume = options_.mute ? 0 : options_.volume;
    capture_ = std::make_unique<Capture>();
    return capture_->Open(settings, error);
}

void HeadlessHost::Show(const Screen& screen) {
    if (capture_) capture_->Picture(screen, period_);
}

int HeadlessHost::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    // Polls between retraces leave period_ alone, so pictures shown meanwhile carry the retrace
    // that began the period.
    if (moment.atRetrace) period_ = moment.retrace;
    // Storing the status in ending_ as it is returned lets Shutdown tell that this host ended the
    // run.
    if (traceLost_) return ending_ = kExitTraceLost;
    if (capture_ && capture_->Failed()) {
        std::fprintf(stderr, "soruk: the capture stopped: %s\n", capture_->Error().c_str());
        return ending_ = kExitCaptureFailed;
    }
    // The limit itself is still played: with a maximum of 100, the run ends at retrace 101.
    if (moment.atRetrace && moment.retrace > options_.maxRetraces) {
        std::fprintf(stderr, "soruk: stopped after %llu retraces\n",
                     static_cast<unsigned long long>(options_.maxRetraces));
        return ending_ = kExitMaxRetraces;
    }
    // The vector may already hold codes, so the recording below starts at those added by this
    // step.
    const std::size_t first = scanCodes.size();
    input_.Step(moment, screen, scanCodes);
    if (!input_.Difference().empty()) {
        std::fprintf(stderr, "%s\n", input_.Difference().c_str());
        return ending_ = kExitDiffers;
    }
    if (recording_) {
        // Counted from the first poll point, as a replay counts its waits.
        if (!polled_) firstRetrace_ = moment.retrace;
        // If the first poll came at retrace 3, a key at retrace 10 is recorded at 7.
        const std::uint64_t at = moment.retrace - firstRetrace_;
        for (std::size_t i = first; i < scanCodes.size(); ++i) recorder_.Key(at, scanCodes[i], !moment.atRetrace);
        if (moment.atRetrace && at > 0 && at % kCheckInterval == 0) recorder_.Check(at, hash_.Value());
    }
    polled_ = true;
    // A recording's game may go on after its last key (the window was
    // closed): once every check has held there is nothing more to verify.
    if (options_.verify && input_.Finished() && scanCodes.empty()) return ending_ = kExitNormal;
    // No key can come any more, so the game would wait forever.
    if (moment.waitingForKey && scanCodes.empty() && input_.Finished()) {
        std::fputs("soruk: the input script ended while the game waits for a key\n", stderr);
        return ending_ = kExitScriptEnded;
    }
    return kRunOn;
}

void HeadlessHost::Speaker(std::int64_t timeNs, std::uint32_t divisor) {
    if (capture_) capture_->Speaker(timeNs, divisor);
}

void HeadlessHost::Mode(int) {}

void HeadlessHost::Trace(std::string_view line) {
    input_.Trace(line);
    hash_.Add(line);
    if (trace_ == nullptr || traceLost_) return;
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fputc('\n', trace_);
    // A trace with frames missing would pass for a whole one: the run ends
    // at the next poll instead.
    if (std::ferror(trace_)) TraceLost();
}

void HeadlessHost::TraceLost() {
    if (!traceLost_)
        std::fprintf(stderr, "soruk: cannot write the trace %s: %s\n", options_.trace.c_str(), std::strerror(errno));
    traceLost_ = true;
}

// A second call hands its status back and touches nothing.
int HeadlessHost::Shutdown(int status) {
    if (shutDown_) return status;
    shutDown_ = true;
    // What could not be completed here shows in the exit status, unless the
    // program already ends with a failure of its own.
    int result = status;
    // The first failure wins: a lost trace turns kExitNormal into kExitTraceLost, and a capture
    // failure after that no longer changes it.
    auto failed = [&](int why) {
        if (result == kExitNormal || result == kExitScriptEnded || result == kExitMaxRetraces) result = why;
    };
    if (trace_ != nullptr) {
        errno = 0;
        // Buffered bytes may meet a full disk as late as the flush or the close, so both count
        // towards a lost trace.
        if (std::fflush(trace_) != 0 || std::ferror(trace_)) TraceLost();
        if (std::fclose(trace_) != 0) TraceLost();
        trace_ = nullptr;
    }
    if (traceLost_) failed(kExitTraceLost);
    if (capture_) {
        std::string error;
        if (!capture_->Finish(error)) {
            std::fprintf(stderr, "soruk: the capture is not written: %s\n", error.c_str());
            failed(kExitCaptureFailed);
        }
        capture_.reset();
    }
    if (recording_) {
        std::string why;
        if (!recorder_.Save(options_.record, &why)) {
            std::fprintf(stderr, "soruk: cannot write %s: %s\n", options_.record.c_str(), why.c_str());
            failed(kExitError);
        }
    }
    // Checks left unreached matter when the game ended by itself or the script was verified to its
    // end. A run this host cut short, or one with a failed output, has its status already.
    if (ending_ != kExitNormal || result != status) return result;
    if (const std::string unreached = input_.Unreached(); !unreached.empty()) {
        std::fprintf(stderr, "%s\n", unreached.c_str());
        if (status == kExitNormal) return kExitDiffers;
    }
    if (options_.verify && result == kExitNormal) {
        const double wall = double(WallNs() - startNs_) / 1e9;
        const double played = double(RetraceStartNs(period_)) / 1e9;
        std::fprintf(
            stderr, "soruk: %s: the same game: %zu checks passed over %llu retraces (%.1f s of play) in %.2f s\n",
            options_.input.c_str(), input_.ChecksPassed(), static_cast<unsigned long long>(period_), played, wall);
    }
    return result;
}

// The order matters: the script is loaded and its checks are counted before the trace is opened,
// because "wb" empties an existing file and a bad script should not cost an old trace.
std::unique_ptr<Host> MakeHeadlessHost(const Options& options, int& status) {
    auto input = ScriptedInput::Load(options.input, status);
    if (!input) return nullptr;
    if (options.verify && input->Checks() == 0) {
        std::fprintf(stderr, "soruk: %s has no checks to verify (scripts written by --record have them)\n",
                     options.input.c_str());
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
    // The host owns the trace from here on, so the return on a failed capture closes it through
    // the destructor.
    auto host = std::make_unique<HeadlessHost>(std::move(*input), trace, options);
    std::string error;
    if (!host->StartCapture(error)) {
        std::fprintf(stderr, "soruk: %s\n", error.c_str());
        status = kExitCaptureFailed;
        return nullptr;
    }
    return host;
}

}  // namespace host
