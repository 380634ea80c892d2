// The window device: its parts (video, audio, events, gamepads, statistics)
// put together at the session's poll points.
#include "host/sdl/window_device.h"

#include <SDL.h>
#ifndef _WIN32
#include <poll.h>
#endif
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/files.h"
#include "host/media/atomic_file.h"
#include "host/media/png.h"
#include "host/pacing.h"
#include "host/platform.h"
#include "host/sdl/audio.h"
#include "host/sdl/events.h"
#include "host/sdl/native.h"
#include "host/sdl/stats.h"
#include "host/sdl/video.h"
#include "host/sdl/virtual_pad.h"
#ifdef _WIN32
#include "host/win/startup.h"
#endif
#include "soruk_icon.h"

namespace host {

namespace {

constexpr std::int64_t kNoteNs = 2'000'000'000;  // how long a note stays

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
    void SleepUntil(std::int64_t wallNs) override;
    void Poll(const Moment& moment, const Screen& screen, DeviceInput& input) override;
    void Show(const Screen& screen, std::uint64_t period) override;
    void Mode(int mode) override { video_.Mode(mode); }
    void Speaker(std::int64_t, std::int64_t wallNs, std::uint32_t divisor) override {
        divisor_ = divisor;
        if (sound_ && !silent_) speaker_.Change(wallNs, divisor);
    }
    bool Picture(const std::string& file, const Screen& screen, std::string& why) override {
        if (!WriteScreenPng(file, screen, &why)) return false;
        // The player's F12 is noted; a script's shots are not the player's doing.
        if (shotAsked_) Note("SAVED " + file);
        shotAsked_ = false;
        return true;
    }
    void RecordingSaved(const std::string& path) override { Note("SAVED " + path); }
    void Announced(std::string_view line) override {
        if (line == "sound on") Note("SOUND ON");
        if (line == "sound off") Note("SOUND OFF");
    }
    void Close() override;
    [[noreturn]] static void DisplayLost();

private:
    void Release();
    void Note(const std::string& text);
    Overlay Current(std::int64_t now);
    // The sound follows the holds: none while paused, fast or (if so set)
    // while another window has the focus.
    void FollowHolds(bool paused, bool fast);
    bool NameEntry(const Moment& moment, const Screen& screen) const;
    void VideoToggled();
    void KeepPlace();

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
    bool replaying_ = false;
    int xFd_ = -1;  // the X connection, watched while the device sleeps
    // The holds and what they do to the sound and the picture.
    bool paused_ = false, fast_ = false, silent_ = false, unfocusedMute_ = false;
    std::uint32_t divisor_ = 0;  // the speaker as the game last set it
    std::int64_t lastPresentNs_ = 0;
    std::int64_t displayPeriodNs_ = 16'666'667;
    std::string note_;
    std::int64_t noteUntil_ = 0;
    Overlay shownOverlay_;
    bool videoOn_ = false;
    bool videoNamePending_ = false;
    bool clipNamePending_ = false;
    bool shotAsked_ = false;  // the picture the session saves next is the player's F12
    std::string videoName_;
};

// Where the window's place is kept: $XDG_STATE_HOME/soruk/window, by default
// ~/.local/state/soruk/window. Empty when there is no home.
std::string PlacePath() {
#ifdef _WIN32
    const std::string dir = win::StateDirectory();  // %LOCALAPPDATA%\soruk
    return dir.empty() ? dir : dir + "\\window";
#endif
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/soruk/window";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/soruk/window";
    return {};
}

// The kept place: "soruk-window 1 X Y WIDTH HEIGHT DISPLAY FULLSCREEN"; a
// file that says anything else is not taken.
bool LoadPlace(WindowPlace& place) {
    const std::string path = PlacePath();
    if (path.empty()) return false;
    const FileRead read = ReadRegularFile(path, 4096);
    if (read.status != FileRead::Status::Read) return false;
    std::istringstream in(read.text);
    std::string magic;
    int version = 0, fullscreen = 0;
    in >> magic >> version >> place.windowed.x >> place.windowed.y >> place.windowed.w >> place.windowed.h >>
        place.display >> fullscreen;
    place.fullscreen = fullscreen == 1;
    return in && magic == "soruk-window" && version == 1 && place.windowed.w > 0 && place.windowed.h > 0 &&
           (fullscreen == 0 || fullscreen == 1);
}

void SavePlace(const WindowPlace& place) {
    const std::string path = PlacePath();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(PathOf(path).parent_path(), ec);
    const std::string text = "soruk-window 1 " + std::to_string(place.windowed.x) + " " +
                             std::to_string(place.windowed.y) + " " + std::to_string(place.windowed.w) + " " +
                             std::to_string(place.windowed.h) + " " + std::to_string(place.display) + " " +
                             (place.fullscreen ? "1" : "0") + "\n";
    std::string why;
    if (!WriteAtomically(
            path, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, &why))
        std::fprintf(stderr, "soruk: cannot keep the window's place in %s: %s\n", path.c_str(), why.c_str());
}

// The newest STEMNNNN.mp4 here: the name the session just claimed.
std::string NewestVideo(const std::string& stem) {
    std::string newest;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.size() == stem.size() + 8 && name.rfind(stem, 0) == 0 &&
            name.find_first_not_of("0123456789", stem.size()) == stem.size() + 4 &&
            name.substr(stem.size() + 4) == ".mp4" && name > newest)
            newest = name;
    }
    return newest;
}

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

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
#ifdef _WIN32
    (void)started;
    return {};  // a Windows desktop is always there
#endif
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
#ifndef _WIN32  // Windows has its one driver
    if (!Named("SDL_VIDEODRIVER")) {
        // Only the displays the environment names are tried.
        std::string drivers = Named("DISPLAY") ? "x11" : "";
        if (Named("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
#endif
    // Pacing is ours; a vsync would tie 70 Hz to the monitor's 60.
    // Interrupt and terminate are the session's, as for every device.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // The class the menu entry's StartupWMClass names, and Wayland's app id
    // the entry's own name.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "soruk", 1);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.soruk.soruk", 1);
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
    WindowPlace last;
    const bool kept = options_.rememberWindow && LoadPlace(last);
    if (!video_.Open(options_, presentation_.squarePixels, kept ? &last : nullptr, error)) return false;
    // The game's own icon, painted from its target and arrow at build time.
    if (SDL_Surface* icon =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(kIconPixels), kIconSize, kIconSize, 32,
                                               kIconSize * 4, SDL_PIXELFORMAT_ARGB8888)) {
        SDL_SetWindowIcon(video_.Window(), icon);
        SDL_FreeSurface(icon);
    }
    xFd_ = video_.XConnection();
    SDL_DisplayMode mode{};
    if (SDL_GetCurrentDisplayMode(std::max(0, SDL_GetWindowDisplayIndex(video_.Window())), &mode) == 0 &&
        mode.refresh_rate > 0)
        displayPeriodNs_ = 1'000'000'000 / mode.refresh_rate;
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

// The high-score table waiting for a name: the screen holds only its
// colours (the title 2, the table 4, the name and its cursor 6), and 6.
bool WindowDevice::NameEntry(const Moment& moment, const Screen& screen) const {
    if (!moment.waitingForKey || moment.gameKeyboard || screen.mode != 0x13 || !screen.vram) return false;
    bool cursor = false;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        const std::uint8_t c = screen.vram[i];
        if (c != 0 && c != 2 && c != 4 && c != 6) return false;
        cursor = cursor || c == 6;
    }
    return cursor;
}

void WindowDevice::Poll(const Moment& moment, const Screen& screen, DeviceInput& input) {
    if (moment.atRetrace && !input.holding) {
        if (testPad_) testPad_->Step(moment);
        inPlay_ = moment.gameKeyboard;
        events_.SetNameEntry(!input.replaying && NameEntry(moment, screen));
    }
    replaying_ = input.replaying;
    if (videoNamePending_) {  // the session claimed its name after the last poll
        videoNamePending_ = false;
        videoName_ = NewestVideo("soruk-");
        Note("VIDEO " + (videoName_.empty() ? std::string("RECORDING") : videoName_));
    }
    if (clipNamePending_) {
        clipNamePending_ = false;
        const std::string clip = NewestVideo("soruk-clip-");
        Note("CLIP " + (clip.empty() ? std::string("NOT SAVED") : clip));
    }
    events_.Pump(input.replaying);
    input.quit = events_.Quit();
    input.shot = events_.TakeShotRequest();
    shotAsked_ = input.shot;
    input.capture = events_.TakeCaptureToggle();
    if (input.capture) VideoToggled();
    input.clip = events_.TakeClipRequest();
    clipNamePending_ = clipNamePending_ || input.clip;
    const bool unfocused = !events_.Focused() && video_.Visible();
    input.paused = events_.PausedByPlayer() || (options_.pauseUnfocused && unfocused);
    input.fast = events_.FastHeld() && !input.paused;
    if (unfocused && options_.muteUnfocused && !unfocusedMute_ && !input.paused) Note("SOUND OFF: NOT IN FOCUS");
    unfocusedMute_ = unfocused && options_.muteUnfocused;
    FollowHolds(input.paused, input.fast);
    // Paused, no retrace comes to show a picture: the still mark is drawn here.
    if (input.paused && video_.Visible() && screen.mode == 0x13) {
        const Overlay overlay = Current(WallNowNs());
        if (!(overlay == shownOverlay_)) video_.Spoilt();
        if (!video_.Unchanged(screen)) {
            shownOverlay_ = overlay;
            if (!video_.Render(screen, overlay)) video_.Spoilt();
            video_.Present();
        }
    }
    // Keys are handed over at retrace starts only, the points a recorded
    // script can name, so that a replay meets the same program state.
    if (moment.atRetrace && !input.replaying && !input.holding && !input.paused)
        events_.HandOver(input.scanCodes, moment);
}

void WindowDevice::VideoToggled() {
    videoOn_ = !videoOn_;
    if (videoOn_) {
        videoNamePending_ = true;  // claimed by the session after this poll
    } else {
        Note("SAVED " + (videoName_.empty() ? std::string("THE VIDEO") : videoName_));
    }
}

void WindowDevice::FollowHolds(bool paused, bool fast) {
    paused_ = paused;
    fast_ = fast;
    const bool silent = paused || fast || unfocusedMute_;
    if (silent == silent_) return;
    silent_ = silent;
    if (sound_) speaker_.Change(WallNowNs(), silent ? 0 : divisor_);
}

void WindowDevice::Note(const std::string& text) {
    if (!options_.notes) return;
    note_ = Upper(text);
    noteUntil_ = WallNowNs() + kNoteNs;
}

Overlay WindowDevice::Current(std::int64_t now) {
    Overlay overlay;
    if (paused_) overlay.mark = "PAUSED";
    if (fast_ && options_.notes) overlay.note = "FAST";
    if (!note_.empty() && now < noteUntil_) overlay.note = note_;
    if (now >= noteUntil_) note_.clear();
    return overlay;
}

// Asleep until the next retrace, the window still hears the keys: each is
// taken as it arrives, so that --stats counts key-to-screen from then and
// not from the next retrace.
void WindowDevice::SleepUntil(std::int64_t wallNs) {
    if (xFd_ < 0) return SleepUntilNs(wallNs);
#ifndef _WIN32
    // Many wakes in one sleep (the pointer moving over the window) end in
    // a plain sleep.
    for (int wakes = 0; wakes < 64; ++wakes) {
        // What Xlib has read already never makes the connection readable.
        events_.Pump(replaying_);
        const std::int64_t left = wallNs - WallNowNs();
        if (left <= 0) return;
        pollfd watch{xFd_, POLLIN, 0};
        const timespec wait{static_cast<time_t>(left / 1'000'000'000), static_cast<long>(left % 1'000'000'000)};
        const int ready = ::ppoll(&watch, 1, &wait, nullptr);
        if (ready == 0) return;
        if (ready < 0 && errno != EINTR) break;
    }
#endif
    SleepUntilNs(wallNs);
}

void WindowDevice::Show(const Screen& screen, std::uint64_t period) {
    if (!video_.Visible() || screen.mode != 0x13) return;
    const std::int64_t due = WallNowNs();
    // Held fast, more pictures than the display shows would only cost time.
    if (fast_ && due - lastPresentNs_ < displayPeriodNs_) return;
    const Overlay overlay = Current(due);
    if (!(overlay == shownOverlay_)) video_.Spoilt();
    if (video_.Unchanged(screen)) {
        if (stats_) stats_->Unchanged(due, period, inPlay_);
        return;
    }
    shownOverlay_ = overlay;
    if (!video_.Render(screen, overlay)) video_.Spoilt();
    // Frames are timed at the present call, as frame-pacing tools count them;
    // what the display server then spends is kept beside.
    const std::int64_t now = WallNowNs();
    video_.Present();
    lastPresentNs_ = now;
    if (stats_) stats_->Presented(now, WallNowNs() - now, period, inPlay_);
}

void WindowDevice::Close() {
    if (closed_) return;
    closed_ = true;
    if (stats_) stats_->Print();
    KeepPlace();
    Release();
}

void WindowDevice::KeepPlace() {
    if (options_.rememberWindow && video_.Window()) SavePlace(video_.Place());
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
