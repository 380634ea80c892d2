// The window device: its parts (video, audio, events, gamepads, statistics)
// put together at the session's poll points.
#include "host/sdl/window_device.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/media/png.h"
#include "host/pacing.h"
#include "host/sdl/audio.h"
#include "host/sdl/events.h"
#include "host/sdl/native.h"
#include "host/sdl/stats.h"
#include "host/sdl/video.h"
#include "host/sdl/virtual_pad.h"

namespace host {

namespace {

class WindowDevice final : public Device {
public:
    WindowDevice(const WindowOptions& options, const Presentation& presentation)
        : options_(options),
          presentation_(presentation),
          stats_(options.stats ? std::make_unique<Stats>() : nullptr),
          events_(video_, stats_.get(), options_.bindings) {}
    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;
    ~WindowDevice() override { Release(); }

    bool Start(std::string& error);

    bool Live() const override { return true; }
    std::int64_t NowNs() override { return WallNowNs(); }
    void SleepUntil(std::int64_t wallNs) override { SleepUntilNs(wallNs); }
    void Poll(const Moment& moment, const Screen& screen, DeviceInput& input) override;
    void Show(const Screen& screen, std::uint64_t period) override;
    void Mode(int mode) override { video_.Mode(mode); }
    void Speaker(std::int64_t, std::int64_t wallNs, std::uint32_t divisor) override {
        if (sound_) speaker_.Change(wallNs, divisor);
    }
    bool Picture(const std::string& file, const Screen& screen, std::string& why) override {
        return WriteScreenPng(file, screen, &why);
    }
    void Close() override;
    [[noreturn]] static void DisplayLost();

private:
    void Release();

    WindowOptions options_;
    Presentation presentation_;
    bool sdlStarted_ = false;
    bool closed_ = false;
    Video video_;
    SpeakerOut speaker_;
    bool sound_ = false;
    std::unique_ptr<Stats> stats_;
    Events events_;
    bool inPlay_ = false;  // the game read the keyboard itself at the latest retrace
    std::unique_ptr<VirtualPad> testPad_;
};

// The one window of the process, for Xlib's lost-connection call.
WindowDevice* watched = nullptr;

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

void WindowDevice::DisplayLost() {
    std::fprintf(stderr, "soruk: the connection to the display was lost\n");
    if (watched != nullptr && watched->lastWords) watched->lastWords();
    std::fflush(stdout);
    // Not exit: the destructors would talk to the dead connection again.
    std::_Exit(kExitError);
}

bool WindowDevice::Start(std::string& error) {
    error = NoVisibleDisplay(false);
    if (!error.empty()) return false;
    if (!Named("SDL_VIDEODRIVER")) {
        // Only the displays the environment names are tried.
        std::string drivers = Named("DISPLAY") ? "x11" : "";
        if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    // Pacing is ours; a vsync would tie 70 Hz to the monitor's 60.
    // Interrupt and terminate are the session's, as for every device.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
        OnX11ConnectionLost(&WindowDevice::DisplayLost);
    }
    if (!video_.Open(options_, presentation_.squarePixels, error)) return false;
    if (std::string why; !events_.StartPads(why)) std::fprintf(stderr, "soruk: no gamepads: %s\n", why.c_str());
    if (const char* script = std::getenv("SORUK_TEST_PAD")) {
        testPad_ = std::make_unique<VirtualPad>();
        if (!testPad_->Load(script, error)) return false;
    }
    if (!presentation_.mute) {
        std::string why;
        sound_ = speaker_.Open(presentation_.speaker == SpeakerModel::Cone, presentation_.volume, why);
        if (!sound_) std::fprintf(stderr, "soruk: no sound: %s\n", why.c_str());
    }
    return true;
}

void WindowDevice::Poll(const Moment& moment, const Screen&, DeviceInput& input) {
    if (moment.atRetrace) {
        if (testPad_) testPad_->Step(moment);
        inPlay_ = moment.gameKeyboard;
    }
    events_.Pump(input.replaying);
    input.quit = events_.Quit();
    input.shot = events_.TakeShotRequest();
    input.capture = events_.TakeCaptureToggle();
    // Keys are handed over at retrace starts only, the points a recorded
    // script can name, so that a replay meets the same program state.
    if (moment.atRetrace && !input.replaying) events_.HandOver(input.scanCodes, moment);
}

void WindowDevice::Show(const Screen& screen, std::uint64_t period) {
    if (!video_.Visible() || screen.mode != 0x13) return;
    if (video_.Unchanged(screen)) {
        if (stats_) stats_->Unchanged(WallNowNs(), period, inPlay_);
        return;
    }
    if (!video_.Render(screen)) video_.Spoilt();
    // Frames are timed at the present call, as frame-pacing tools count them;
    // what the display server then spends is kept beside.
    const std::int64_t now = WallNowNs();
    video_.Present();
    if (stats_) stats_->Presented(now, WallNowNs() - now, period, inPlay_);
}

void WindowDevice::Close() {
    if (closed_) return;
    closed_ = true;
    if (stats_) stats_->Print();
    Release();
}

void WindowDevice::Release() {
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

std::unique_ptr<Device> MakeWindowDevice(const WindowOptions& options, const Presentation& presentation,
                                         std::string& error) {
    auto window = std::make_unique<WindowDevice>(options, presentation);
    if (!window->Start(error)) return nullptr;
    return window;
}

}  // namespace host
