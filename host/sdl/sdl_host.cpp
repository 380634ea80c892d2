// The window host: its parts (video, audio, events, pacing, statistics, a
// replayed script and the recorder) put together at the PC's poll points.
#include "host/sdl/sdl_host.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "host/media/capture_thread.h"
#include "host/pacing.h"
#include "host/replay/script.h"
#include "host/replay/scripted_input.h"
#include "host/sdl/audio.h"
#include "host/sdl/events.h"
#include "host/sdl/native.h"
#include "host/sdl/stats.h"
#include "host/sdl/video.h"
#include "host/sdl/virtual_pad.h"

namespace host {

namespace {

class SdlHost final : public Host {
public:
    SdlHost(const Options& options, std::optional<ScriptedInput> replay)
        : options_(options),
          stats_(options.stats ? std::make_unique<Stats>() : nullptr),
          events_(video_, stats_.get(), options_.bindings),
          replay_(std::move(replay)) {}
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;
    ~SdlHost() override { Close(); }

    bool Start(std::string& error);

    void Show(const Screen& screen) override;
    int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) override;
    void Speaker(std::int64_t timeNs, std::uint32_t divisor) override;
    void Mode(int mode) override { video_.Mode(mode); }
    bool Tracing() const override { return !options_.record.empty() || (replay_ && replay_->Checking()); }
    void Trace(std::string_view line) override {
        hash_.Add(line);
        if (replay_) replay_->Trace(line);
    }
    int Shutdown(int status) override;
    [[noreturn]] static void DisplayLost();

private:
    bool Replaying() const { return replay_ && !replay_->Finished(); }
    void ToggleCapture();
    void Close();

    Options options_;
    bool sdlStarted_ = false;
    bool shutDown_ = false;
    Video video_;
    SpeakerOut speaker_;
    bool sound_ = false;
    Pacer pacer_;
    std::unique_ptr<Stats> stats_;
    Events events_;
    std::uint64_t retrace_ = 0;  // of the latest retrace poll
    bool inPlay_ = false;        // the game read the keyboard itself at it
    std::unique_ptr<VirtualPad> testPad_;

    std::optional<ScriptedInput> replay_;
    ScriptRecorder recorder_;
    StateHash hash_;
    bool polled_ = false;
    std::uint64_t firstRetrace_ = 0;

    std::uint32_t divisor_ = 0;  // the speaker as last set
    std::unique_ptr<CaptureThread> capture_;
    std::vector<std::unique_ptr<CaptureThread>> finishing_;  // stopped, still being written
};

// The one window host of the process, for Xlib's lost-connection call.
SdlHost* watched = nullptr;

bool Named(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
}

std::string CannotOpenDisplay() {
    std::string which;
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (Named(variable)) which += std::string(which.empty() ? "" : ", ") + variable + "=" + SDL_getenv(variable);
    return "cannot open a window: the display cannot be opened (" + which + ")";
}

// Without a display SDL would fall back to a driver that shows nothing and
// the game would run unseen: only a driver the player named may do that.
std::string NoVisibleDisplay(bool started) {
    if (Named("SDL_VIDEODRIVER")) return {};
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY"))
        return "cannot open a window: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    const char* driver = started ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!started || (driver != nullptr && (SDL_strcmp(driver, "x11") == 0 || SDL_strcmp(driver, "wayland") == 0)))
        return {};
    return CannotOpenDisplay();
}

void SdlHost::DisplayLost() {
    std::fprintf(stderr, "soruk: the connection to the display was lost\n");
    if (watched != nullptr && !watched->options_.record.empty()) {
        std::string why;
        if (!watched->recorder_.Save(watched->options_.record, &why))
            std::fprintf(stderr, "soruk: cannot write %s: %s\n", watched->options_.record.c_str(), why.c_str());
    }
    std::fflush(stdout);
    // Not exit: the destructors would talk to the dead connection again.
    std::_Exit(kExitError);
}

bool SdlHost::Start(std::string& error) {
    error = NoVisibleDisplay(false);
    if (!error.empty()) return false;
    if (!Named("SDL_VIDEODRIVER")) {
        // Only the displays the environment names are tried.
        std::string drivers = Named("DISPLAY") ? "x11" : "";
        if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // Pacing is ours; a vsync would tie 70 Hz to the monitor's 60.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = Named("SDL_VIDEODRIVER") ? std::string("cannot open a window: ") + SDL_GetError() : CannotOpenDisplay();
        return false;
    }
    sdlStarted_ = true;
    error = NoVisibleDisplay(true);
    if (!error.empty()) return false;
    if (SDL_strcmp(SDL_GetCurrentVideoDriver(), "x11") == 0) {
        watched = this;
        OnX11ConnectionLost(&SdlHost::DisplayLost);
    }
    if (!video_.Open(options_, error)) return false;
    if (std::string why; !events_.StartPads(why)) std::fprintf(stderr, "soruk: no gamepads: %s\n", why.c_str());
    if (const char* script = std::getenv("SORUK_TEST_PAD")) {
        testPad_ = std::make_unique<VirtualPad>();
        if (!testPad_->Load(script, error)) return false;
    }
    if (!options_.mute) {
        std::string why;
        sound_ = speaker_.Open(options_.speaker == SpeakerModel::Cone, options_.volume, why);
        if (!sound_) std::fprintf(stderr, "soruk: no sound: %s\n", why.c_str());
    }
    return true;
}

int SdlHost::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (moment.atRetrace && testPad_) testPad_->Step(moment);
    if (moment.atRetrace) {
        const bool on = pacer_.WaitFor(moment.timeNs, [this] {
            events_.Pump(Replaying());
            return !events_.Quit();
        });
        if (!on) return kExitNormal;
        retrace_ = moment.retrace;
        inPlay_ = moment.gameKeyboard;
    }
    events_.Pump(Replaying());
    if (events_.Quit()) return kExitNormal;
    if (events_.TakeShotRequest()) SaveScreenshot(screen);
    if (events_.TakeCaptureToggle()) ToggleCapture();

    const std::size_t first = scanCodes.size();
    if (Replaying()) {
        replay_->Step(moment, screen, scanCodes);
        if (!replay_->Difference().empty()) {
            std::fprintf(stderr, "%s\n", replay_->Difference().c_str());
            return kExitDiffers;
        }
    } else if (moment.atRetrace) {
        // Keys are handed over at retrace starts only, the points a recorded
        // script can name, so that a replay meets the same program state.
        events_.HandOver(scanCodes, moment);
    }
    if (!options_.record.empty()) {
        // A replay counts its first wait from its first poll point: so does the record.
        if (!polled_) firstRetrace_ = moment.retrace;
        const std::uint64_t at = moment.retrace - firstRetrace_;
        for (std::size_t i = first; i < scanCodes.size(); ++i) recorder_.Key(at, scanCodes[i], !moment.atRetrace);
        if (moment.atRetrace && at > 0 && at % kCheckInterval == 0) recorder_.Check(at, hash_.Value());
    }
    polled_ = true;
    return kRunOn;
}

void SdlHost::Speaker(std::int64_t timeNs, std::uint32_t divisor) {
    divisor_ = divisor;
    if (capture_) capture_->Speaker(timeNs, divisor);
    if (sound_) speaker_.Change(pacer_.WallOf(timeNs), divisor);
}

void SdlHost::ToggleCapture() {
    std::erase_if(finishing_, [](const auto& c) { return c->Done(); });
    if (capture_) {
        capture_->Stop();
        std::fprintf(stderr, "soruk: writing %s\n", capture_->Path().c_str());
        finishing_.push_back(std::move(capture_));
        return;
    }
    CaptureSettings settings;
    settings.video = ClaimCaptureName();
    if (settings.video.empty()) {
        std::fprintf(stderr, "soruk: cannot save a capture here\n");
        return;
    }
    settings.squarePixels = options_.squarePixels;
    settings.cone = options_.speaker == SpeakerModel::Cone;
    settings.volume = options_.mute ? 0 : options_.volume;
    // Real time needs one encoder; a second gives room on a busy machine.
    settings.encoders = 2;
    settings.background = true;
    capture_ = std::make_unique<CaptureThread>(settings, divisor_);
    std::fprintf(stderr, "soruk: capturing to %s (F10 stops)\n", settings.video.c_str());
}

void SdlHost::Show(const Screen& screen) {
    // The capture takes every period, whatever the window shows.
    if (capture_) capture_->Picture(screen, retrace_);
    if (!video_.Visible() || screen.mode != 0x13) return;
    if (video_.Unchanged(screen)) {
        if (stats_) stats_->Unchanged(WallNowNs(), retrace_, inPlay_);
        return;
    }
    if (!video_.Render(screen)) video_.Spoilt();
    // Frames are timed at the present call, as frame-pacing tools count them;
    // what the display server then spends is kept beside.
    const std::int64_t now = WallNowNs();
    video_.Present();
    if (stats_) stats_->Presented(now, WallNowNs() - now, retrace_, inPlay_);
}

int SdlHost::Shutdown(int status) {
    if (shutDown_) return status;
    shutDown_ = true;
    if (stats_) stats_->Print();
    std::string why;
    if (!options_.record.empty() && !recorder_.Save(options_.record, &why))
        std::fprintf(stderr, "soruk: cannot write %s: %s\n", options_.record.c_str(), why.c_str());
    Close();
    // The recording is safe; now the captures are completed.
    if (capture_) {
        capture_->Stop();
        std::fprintf(stderr, "soruk: writing %s\n", capture_->Path().c_str());
        capture_.reset();
    }
    finishing_.clear();
    return status;
}

void SdlHost::Close() {
    if (sound_) {
        speaker_.Close();
        sound_ = false;
    }
    testPad_.reset();
    events_.Close();
    video_.Close();
    if (watched == this) watched = nullptr;
    if (sdlStarted_) SDL_Quit();
    sdlStarted_ = false;
}

}  // namespace

std::unique_ptr<Host> MakeSdlHost(const Options& options, int& status) {
    std::optional<ScriptedInput> replay;
    if (!options.input.empty()) {
        replay = ScriptedInput::Load(options.input, status);
        if (!replay) return nullptr;
    }
    auto sdl = std::make_unique<SdlHost>(options, std::move(replay));
    std::string error;
    if (!sdl->Start(error)) {
        std::fprintf(stderr, "soruk: %s\n", error.c_str());
        status = kExitError;
        return nullptr;
    }
    status = kExitNormal;
    return sdl;
}

}  // namespace host
