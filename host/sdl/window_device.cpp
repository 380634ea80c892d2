// The window device: its parts (video, audio, events, gamepads, statistics,
// notes) put together at the session's poll points.
#include "host/sdl/window_device.h"

#include <SDL.h>
#ifndef _WIN32
#include <poll.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "host/media/png.h"
#include "host/pacing.h"
#include "host/sdl/audio.h"
#include "host/sdl/display.h"
#include "host/sdl/events.h"
#include "host/sdl/menu.h"
#include "host/sdl/notes.h"
#include "host/sdl/stats.h"
#include "host/sdl/video.h"
#include "host/sdl/virtual_pad.h"
#include "host/sdl/window_place.h"
#include "host/settings.h"
#include "soruk_icon.h"

namespace host {

namespace {

class WindowDevice final : public Device {
public:
    WindowDevice(const WindowOptions& options, const Presentation& presentation)
        : options_(options),
          presentation_(presentation),
          stats_(options.stats ? std::make_unique<Stats>() : nullptr),
          events_(video_, stats_.get(), options_.bindings),
          notes_(options.notes),
          menu_(options_, presentation_),
          applied_(options_),
          appliedLook_(presentation_) {
        events_.SetMenu(&menu_);
    }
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
        return WriteScreenPng(file, screen, &why);
    }
    void Announced(const Announcement& news) override;
    void Saved(const SavedFile& file) override { notes_.Saved(file, WallNowNs()); }
    void Tables(const std::vector<Listed>& tables) override {
        notes_.Tables(tables);
        menu_.Tables(tables);
    }
    void Watching(const TableEntry& entry, bool over) override;
    void Close() override;

private:
    void Release();
    Overlay Current(std::int64_t now);
    // The menu opened or closed, and what it changed put into effect and saved.
    void FollowMenu();
    void ApplySettings();
    int LargestScale() const;
    bool OpenSound(std::string& why);
    // The sound follows the holds: none while paused, fast or (if so set)
    // while another window has the focus.
    void FollowHolds(bool paused, bool fast);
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
    bool replaying_ = false;  // the player's keys do not play: a script does, or a replay is watched
    bool watching_ = false;
    // The game waits for the player's name (from its NameEntry to its
    // NameEntered): the pads pick letters, unless a script plays.
    bool nameEntry_ = false;
    int xFd_ = -1;  // the X connection, watched while the device sleeps
    // The holds and what they do to the sound and the picture.
    bool paused_ = false, fast_ = false, silent_ = false, unfocusedMute_ = false;
    std::uint32_t divisor_ = 0;  // the speaker as the game last set it
    std::int64_t lastPresentNs_ = 0;
    std::int64_t displayPeriodNs_ = 16'666'667;
    std::int64_t refreshNs_ = 0;  // with vsync: the display's latest refresh known, or 0
    Notes notes_;
    Overlay shownOverlay_;
    Menu menu_;
    // The settings as last put into effect, to see what the menu changed.
    WindowOptions applied_;
    Presentation appliedLook_;
};

Overlay WindowDevice::Current(std::int64_t now) {
    const bool open = menu_.IsOpen();
    Overlay overlay = notes_.Current(now, paused_ && !open, fast_, events_.TablesShown() && !open);
    if (open) {
        overlay.menu = menu_.Lines();
        overlay.chosen = menu_.Selected();
    }
    return overlay;
}

int WindowDevice::LargestScale() const {
    SDL_Rect usable{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(video_.Window()));
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0 || usable.w <= 0) return 16;
    return std::clamp(std::min(usable.w / kScreenWidth, usable.h / (presentation_.squarePixels ? kScreenHeight : 240)),
                      1, 16);
}

bool WindowDevice::OpenSound(std::string& why) {
    return speaker_.Open(presentation_.speaker == SpeakerModel::Cone, presentation_.volume, why);
}

void WindowDevice::FollowMenu() {
    if (events_.TakeMenuToggle()) {
        if (menu_.IsOpen()) {
            menu_.Close();
        } else {
            // Alt+Enter may have turned it since: the menu shows the window as it is.
            options_.fullscreen = applied_.fullscreen = video_.Fullscreen();
            menu_.Open(inPlay_, LargestScale());
        }
    }
    events_.MenuShown(menu_.IsOpen());
    ApplySettings();
    const std::vector<SettingChange> saves = menu_.TakeSaves();
    if (saves.empty() || options_.settingsFile.empty()) return;
    std::string error;
    if (!SaveSettings(options_.settingsFile, saves, error)) {
        std::fprintf(stderr, "soruk: the settings were not saved: %s\n", error.c_str());
        notes_.Note("SETTINGS NOT SAVED", WallNowNs());
    }
}

// What the menu changed, at once.
void WindowDevice::ApplySettings() {
    if (options_.fullscreen != applied_.fullscreen && options_.fullscreen != video_.Fullscreen())
        video_.ToggleFullscreen();
    if (presentation_.squarePixels != appliedLook_.squarePixels) video_.SquarePixels(presentation_.squarePixels);
    if (options_.scale != applied_.scale || presentation_.squarePixels != appliedLook_.squarePixels)
        video_.Resize(options_.scale > 0 ? options_.scale : 3);
    if (options_.notes != applied_.notes) notes_.Shown(options_.notes);
    if (options_.look != applied_.look && !video_.SetLook(options_.look))
        notes_.Note("THE CRT LOOK SHOWS FROM THE NEXT START", WallNowNs());
    if (presentation_.mute != appliedLook_.mute || presentation_.volume != appliedLook_.volume ||
        presentation_.speaker != appliedLook_.speaker) {
        if (sound_) speaker_.Close();
        sound_ = false;
        if (!presentation_.mute) {
            std::string why;
            sound_ = OpenSound(why);
            if (!sound_) std::fprintf(stderr, "soruk: no sound: %s\n", why.c_str());
        }
        if (sound_) speaker_.Change(WallNowNs(), silent_ ? 0 : divisor_);
    }
    applied_ = options_;
    appliedLook_ = presentation_;
}

bool WindowDevice::Start(std::string& error) {
    error = NoVisibleDisplay(false);
    if (!error.empty()) return false;
    TryNamedDisplays();
    // Pacing is ours: a vsync only where the player asks for one, and then
    // it picks the frames shown, never the game's clock (Show).
    // Interrupt and terminate are the session's, as for every device.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, options_.vsync ? "1" : "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    // The class the menu entry's StartupWMClass names, and Wayland's app id
    // the entry's own name.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", "soruk", 1);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", "io.github.soruk.soruk", 1);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = VideoDidNotStart();
        return false;
    }
    sdlStarted_ = true;
    error = NoVisibleDisplay(true);
    if (!error.empty()) return false;
    WatchConnection(this);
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
        sound_ = OpenSound(why);
        if (!sound_) std::fprintf(stderr, "soruk: no sound: %s\n", why.c_str());
    }
    return true;
}

void WindowDevice::Announced(const Announcement& news) {
    if (news.kind == Announcement::Kind::NameEntry) nameEntry_ = true;
    if (news.kind == Announcement::Kind::NameEntered) nameEntry_ = false;
    // At once: the pads' events are taken while the device sleeps, before the next poll.
    events_.SetNameEntry(nameEntry_ && !replaying_);
    notes_.Announced(news, WallNowNs());
}

void WindowDevice::Watching(const TableEntry& entry, bool over) {
    watching_ = true;
    events_.SetWatching(true);
    notes_.Watching(entry, over);
}

void WindowDevice::Poll(const Moment& moment, const Screen& screen, DeviceInput& input) {
    // The test pad steps on while the game is held too, to work the menu.
    if (moment.atRetrace && testPad_) testPad_->Step(moment);
    if (moment.atRetrace && !input.holding) inPlay_ = moment.gameKeyboard;
    replaying_ = input.replaying || watching_;
    // A script's keys enter its names; a pad's letters would only be lost.
    events_.SetNameEntry(nameEntry_ && !replaying_);
    events_.Pump(replaying_);
    FollowMenu();
    input.quit = events_.Quit() || menu_.TakeQuit();
    if (input.quit && events_.WatchEnded()) input.watchLevel = 0;
    if (const auto watch = menu_.TakeWatch()) {
        input.quit = true;
        input.watchLevel = static_cast<int>(watch->first);
        input.watchRank = watch->second;
    }
    input.shot = events_.TakeShotRequest();
    input.capture = events_.TakeCaptureToggle();
    input.clip = events_.TakeClipRequest();
    const bool unfocused = !events_.Focused() && video_.Visible();
    input.paused = events_.PausedByPlayer() || menu_.IsOpen() || (options_.pauseUnfocused && unfocused);
    input.fast = events_.FastHeld() && !input.paused;
    if (unfocused && options_.muteUnfocused && !unfocusedMute_ && !input.paused)
        notes_.Note("SOUND OFF: NOT IN FOCUS", WallNowNs());
    unfocusedMute_ = unfocused && options_.muteUnfocused;
    FollowHolds(input.paused, input.fast);
    // Paused or held, no retrace comes to show a picture: the still mark is drawn here.
    if ((input.paused || input.holding) && video_.Visible() && screen.mode == 0x13) {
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
    if (moment.atRetrace && !replaying_ && !input.holding && !input.paused) events_.HandOver(input.scanCodes, moment);
}

void WindowDevice::FollowHolds(bool paused, bool fast) {
    paused_ = paused;
    fast_ = fast;
    const bool silent = paused || fast || unfocusedMute_;
    if (silent == silent_) return;
    silent_ = silent;
    if (sound_) speaker_.Change(WallNowNs(), silent ? 0 : divisor_);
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
    std::int64_t refresh = 0;  // with vsync: the refresh this frame would be shown at
    if (options_.vsync && refreshNs_ > 0) {
        refresh = refreshNs_ + ((due - refreshNs_) / displayPeriodNs_ + 1) * displayPeriodNs_;
        // The next retrace's frame comes before that refresh: this one would
        // never be seen, and waiting for it would make the game late.
        if (due + RetraceStartNs(1) < refresh) return;
    }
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
    const std::int64_t after = WallNowNs();
    lastPresentNs_ = now;
    // A present that waited ended at a refresh; one that ended well before
    // it (a driver without vsync) is taken to have met the refresh it was
    // meant for.
    if (options_.vsync) refreshNs_ = refresh == 0 || after >= refresh - 1'000'000 ? after : refresh;
    if (stats_) stats_->Presented(now, after - now, period, inPlay_);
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
    StopWatching(this);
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
