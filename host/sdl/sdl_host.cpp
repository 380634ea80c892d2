#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/png.h"
#include "host/script.h"
#include "host/sdl/gamepad.h"
#include "host/sdl/keymap.h"
#include "host/sdl/sharp_scale.h"
#include "host/sdl/virtual_pad.h"
#include "host/speaker_synth.h"

namespace host {

namespace {

using std::int64_t;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr double kRetraceMs = 800.0 * 449.0 / 25175.0;  // 14.268 ms
constexpr int64_t kStallNs = 100'000'000;  // this late, catching up would only race
constexpr int kSampleRate = 48000;
constexpr int kAudioSamples = 512;  // about 10 ms

// ---------------------------------------------------------------------------
// Sound

struct ToneChange {
    int64_t wallNs;
    std::uint32_t divisor;
};

// Speaker changes from the main thread to the audio thread, without locks so
// that neither can hold up the other.
class ToneQueue {
public:
    bool Push(const ToneChange& change) {
        const std::size_t head = head_.load(std::memory_order_relaxed);
        const std::size_t next = (head + 1) & (kSize - 1);
        if (next == tail_.load(std::memory_order_acquire)) return false;
        ring_[head] = change;
        head_.store(next, std::memory_order_release);
        return true;
    }
    const ToneChange* Front() const {
        const std::size_t tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return nullptr;
        return &ring_[tail];
    }
    void Pop() { tail_.store((tail_.load(std::memory_order_relaxed) + 1) & (kSize - 1), std::memory_order_release); }

private:
    static constexpr std::size_t kSize = 1024;
    std::array<ToneChange, kSize> ring_{};
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
};

class SpeakerOut {
public:
    SpeakerOut() = default;
    SpeakerOut(const SpeakerOut&) = delete;
    SpeakerOut& operator=(const SpeakerOut&) = delete;
    ~SpeakerOut() { Close(); }

    bool Open(bool cone, int volume, std::string& error) {
        SDL_AudioSpec want{};
        want.freq = kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kAudioSamples;
        want.callback = &SpeakerOut::Callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts if the device differs, and the
        // synthesis keeps its own rate.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            error = SDL_GetError();
            return false;
        }
        synth_ = std::make_unique<SpeakerSynth>(have.freq, cone, volume);
        buffer_.assign(have.samples ? have.samples : kAudioSamples, 0.0f);
        // A block covers wall time a little in the past, so that the changes
        // it should hold have all been posted when it is filled.
        latencyNs_ = static_cast<int64_t>(buffer_.size()) * 1'000'000'000 / have.freq + 2'000'000;
        rate_ = have.freq;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void Close() {
        if (device_) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }

    // Main thread: the speaker changes at this wall time.
    void Change(int64_t wallNs, std::uint32_t divisor) {
        if (!device_) return;
        // Once a change was lost to a full queue, only the latest counts
        // until the audio thread has taken it.
        if (lost_.load(std::memory_order_acquire) >= 0 || !queue_.Push({wallNs, divisor}))
            lost_.store(divisor, std::memory_order_release);
    }

private:
    static void SDLCALL Callback(void* self, Uint8* stream, int bytes) {
        auto* out = reinterpret_cast<std::int16_t*>(stream);
        int count = bytes / 2;
        while (count > 0) {
            const int n = std::min(count, static_cast<int>(static_cast<SpeakerOut*>(self)->buffer_.size()));
            static_cast<SpeakerOut*>(self)->Fill(out, n);
            out += n;
            count -= n;
        }
    }

    void Fill(std::int16_t* out, int count) {
        const int64_t start = NowNs() - latencyNs_;  // the wall time of out[0]
        if (!queue_.Front()) {
            const int64_t lost = lost_.exchange(-1, std::memory_order_acq_rel);
            if (lost >= 0) synth_->SetDivisor(static_cast<std::uint32_t>(lost));
        }
        int done = 0;
        for (;;) {
            const ToneChange* change = queue_.Front();
            int until = count;
            if (change) {
                const double at = double(change->wallNs - start) * rate_ * 1e-9;
                if (at < count)
                    until = at <= done ? done : static_cast<int>(at);
                else
                    change = nullptr;  // for a later block
            }
            synth_->Render(buffer_.data() + done, static_cast<std::size_t>(until - done));
            done = until;
            if (!change) break;
            synth_->SetDivisor(change->divisor);
            queue_.Pop();
        }
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<std::int16_t>(std::lround(std::clamp(buffer_[i], -1.0f, 1.0f) * 32767.0f));
    }

    SDL_AudioDeviceID device_ = 0;
    std::unique_ptr<SpeakerSynth> synth_;
    std::vector<float> buffer_;
    int64_t latencyNs_ = 0;
    int rate_ = kSampleRate;
    ToneQueue queue_;
    std::atomic<int64_t> lost_{-1};
};

// ---------------------------------------------------------------------------
// The window

// The current GL context is Mesa's CPU rasterizer (as under Xvfb).
bool GlInSoftware() {
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return false;
    const auto* name = reinterpret_cast<const char*>(get(0x1F01));  // GL_RENDERER
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

class SdlHost final : public Host {
public:
    explicit SdlHost(const Options& options) : options_(options), pads_(options_.bindings) {}
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;
    ~SdlHost() override { Close(); }

    bool Start(std::string& error);
    void Replay(Script script) { player_ = std::make_unique<ScriptPlayer>(std::move(script)); }

    void Show(const Screen& screen) override;
    int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) override;
    void Speaker(int64_t timeNs, std::uint32_t divisor) override;
    void Mode(int mode) override;
    void Shutdown(int status) override;

private:
    struct Present {
        int64_t wallNs;      // when the picture was handed to the display
        int64_t durationNs;  // how long the display system took it
        std::uint64_t retrace;
    };

    int64_t WallOf(int64_t timeNs) {
        if (!clockStarted_) {
            clockStarted_ = true;
            wallStart_ = NowNs();
            virtualStart_ = timeNs;
        }
        return wallStart_ + (timeNs - virtualStart_);
    }
    bool Pace(int64_t timeNs);
    void Pump();
    void OnKey(const SDL_KeyboardEvent& key);
    void OnPad(const SDL_Event& event);
    bool Replaying() const { return player_ && !player_->Finished(); }
    void ToggleFullscreen();
    bool WindowManaged() const;
    bool Unchanged(const Screen& screen);
    void SaveScreenshot(const Screen& screen);
    bool Render(const Screen& screen);  // draws the picture, ready to present
    bool MakePictures();
    void DropTextures();
    SDL_Rect Letterbox(int width, int height) const;
    void PrintStats() const;
    void Close();

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // Two of each, used in turn, so that drawing a frame never waits for the
    // display to finish with the one before.
    std::array<SDL_Texture*, 2> picture_{};  // 320 x 200, sampled nearest
    std::array<SDL_Texture*, 2> scaled_{};   // whole multiples of it, sampled linear
    int scaledX_ = 0, scaledY_ = 0;          // the factors of scaled_
    int turn_ = 0;
    int maxTexture_ = 4096;
    // In software, the picture is scaled once on the CPU rather than twice by SDL.
    bool software_ = false;
    SharpScaler scaler_;
    SDL_Texture* whole_ = nullptr;  // the scaled picture, software only
    int wholeW_ = 0, wholeH_ = 0;
    std::vector<std::uint8_t> shown_;  // the picture and DAC last presented
    bool redraw_ = true;               // the window lost what it showed
    std::uint64_t unchanged_ = 0;      // frames that showed what was already there
    // Fullscreen done by hand where no window manager would do it.
    bool byHand_ = false;
    SDL_Rect windowed_{};
    bool texturesLost_ = false;
    bool visible_ = false;
    bool fullscreen_ = false;
    bool sdlStarted_ = false;
    bool shutDown_ = false;

    SpeakerOut speaker_;
    bool sound_ = false;

    bool clockStarted_ = false;
    int64_t wallStart_ = 0;
    int64_t virtualStart_ = 0;
    std::uint64_t retrace_ = 0;  // of the latest retrace poll

    bool quit_ = false;
    bool shotWanted_ = false;
    std::array<bool, SDL_NUM_SCANCODES> swallowed_{};  // host keys held down
    std::vector<std::uint8_t> typed_;                  // bytes not yet handed over
    std::vector<int64_t> typedAt_;                     // wall times of their key events
    std::vector<int64_t> seenAt_;                      // handed over, not yet shown

    Gamepads pads_;
    std::unique_ptr<VirtualPad> testPad_;

    std::unique_ptr<ScriptPlayer> player_;
    ScriptRecorder recorder_;
    bool polled_ = false;
    std::uint64_t firstRetrace_ = 0;

    std::vector<Present> presents_;
    std::vector<double> latenciesMs_;
};

bool SdlHost::Start(std::string& error) {
    // Pacing is ours; a vsync would tie 70 Hz to the monitor's 60.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    sdlStarted_ = true;

    int display = options_.display;
    if (display >= SDL_GetNumVideoDisplays()) {
        std::fprintf(stderr, "soruk: there is no display %d (displays 0 to %d): the window opens on display 0\n",
                     display, SDL_GetNumVideoDisplays() - 1);
        display = 0;
    }
    const int scale = options_.scale > 0 ? options_.scale : 3;
    const int width = scale * kWidth;
    const int height = scale * (options_.squarePixels ? kHeight : 240);
    window_ = SDL_CreateWindow("SORUK", SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                               SDL_WINDOWPOS_CENTERED_DISPLAY(display), width, height,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ && GlInSoftware()) {
        // GL emulated on the CPU costs many times what SDL's own software
        // renderer does for a picture that is only copied to the screen.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    if (!renderer_) {
        // Straight to the X server's shared memory, not through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (!MakePictures()) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }

    if (std::string why; !pads_.Start(why)) std::fprintf(stderr, "soruk: no gamepads: %s\n", why.c_str());
    if (const char* script = std::getenv("SORUK_TEST_PAD")) {
        testPad_ = std::make_unique<VirtualPad>();
        if (!testPad_->Load(script, error)) return false;
    }

    if (!options_.mute) {
        std::string why;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
            why = SDL_GetError();
        else if (!speaker_.Open(options_.speaker == SpeakerModel::Cone, options_.volume, why))
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        else
            sound_ = true;
        if (!sound_) std::fprintf(stderr, "soruk: no sound: %s\n", why.c_str());
    }
    return true;
}

// ---------------------------------------------------------------------------
// Time

// Waits for the wall-clock deadline of the retrace at virtual time timeNs;
// false if the player quit meanwhile.
bool SdlHost::Pace(int64_t timeNs) {
    const int64_t deadline = WallOf(timeNs);
    int64_t now = NowNs();
    if (now - deadline > kStallNs) {
        // Stalled (a dragged window, a suspended process): carry on from now.
        wallStart_ += now - deadline;
        return true;
    }
    // One sleep to the absolute deadline: no drift from wake-up to wake-up,
    // and no spinning. Events wait for the poll after it.
    if (deadline > now) {
        timespec at{};
        at.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
        at.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
        }
    }
    return true;
}

void SdlHost::Speaker(int64_t timeNs, std::uint32_t divisor) {
    if (sound_) speaker_.Change(WallOf(timeNs), divisor);
}

// ---------------------------------------------------------------------------
// Events and keys

void SdlHost::Pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                // Anything that may have spoilt or resized what the window shows.
                if (event.window.event != SDL_WINDOWEVENT_MOVED && event.window.event != SDL_WINDOWEVENT_ENTER &&
                    event.window.event != SDL_WINDOWEVENT_LEAVE)
                    redraw_ = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
            case SDL_RENDER_TARGETS_RESET:
                // Every texture is gone; the next picture makes them anew.
                texturesLost_ = true;
                redraw_ = true;
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                OnKey(event.key);
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                OnPad(event);
                break;
            default:
                break;
        }
    }
}

void SdlHost::OnKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    const bool down = key.type == SDL_KEYDOWN;
    if (down && !key.repeat) {
        if (code == SDL_SCANCODE_F12) {
            swallowed_[code] = true;
            shotWanted_ = true;
            return;
        }
        if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
            swallowed_[code] = true;
            ToggleFullscreen();
            return;
        }
    }
    if (swallowed_[code]) {  // a host key's repeats and release
        if (!down) swallowed_[code] = false;
        return;
    }
    if (Replaying()) return;
    const auto at = PcKey(code);
    if (!at) return;
    const Binding bound = options_.bindings.ForKey(*at);
    if (bound.kind != Binding::Kind::Key) return;
    const KeyCode* pc = &bound.key;
    if (pc->extended) typed_.push_back(0xE0);
    typed_.push_back(down ? pc->make : static_cast<std::uint8_t>(pc->make | 0x80));
    if (options_.stats && down && !key.repeat) {
        // SDL stamps events in milliseconds of its own clock.
        const Uint32 age = SDL_GetTicks() - key.timestamp;
        typedAt_.push_back(NowNs() - static_cast<int64_t>(age) * 1'000'000);
    }
}

void SdlHost::OnPad(const SDL_Event& event) {
    if (Replaying()) {
        std::vector<std::uint8_t> ignored;  // plugging in and out still counts
        pads_.Handle(event, ignored);
        pads_.TakeNext();
        return;
    }
    if (pads_.Handle(event, typed_) > 0 && options_.stats) {
        const Uint32 age = SDL_GetTicks() - event.common.timestamp;
        typedAt_.push_back(NowNs() - static_cast<int64_t>(age) * 1'000'000);
    }
}

int SdlHost::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (moment.atRetrace && testPad_) testPad_->Step(moment);
    if (moment.atRetrace) {
        if (!Pace(moment.timeNs)) return kExitNormal;
        retrace_ = moment.retrace;
    }
    Pump();
    if (quit_) return kExitNormal;
    if (shotWanted_) {
        shotWanted_ = false;
        SaveScreenshot(screen);
    }

    const std::size_t first = scanCodes.size();
    if (Replaying()) {
        std::vector<std::string> shots;
        player_->Step(moment, scanCodes, shots);
        for (const std::string& file : shots)
            if (!WritePng(file, kWidth, kHeight, ScreenRgb(screen)))
                std::fprintf(stderr, "soruk: cannot write %s\n", file.c_str());
    } else if (moment.atRetrace) {
        // Keys are handed over at retrace starts only, the points a recorded
        // script can name, so that a replay meets the same program state.
        scanCodes.insert(scanCodes.end(), typed_.begin(), typed_.end());
        typed_.clear();
        // A button bound to "next" goes on wherever the game waits for a key.
        if (pads_.TakeNext() && moment.waitingForKey && !moment.gameKeyboard)
            scanCodes.insert(scanCodes.end(), {0x1C, 0x9C});
        seenAt_.insert(seenAt_.end(), typedAt_.begin(), typedAt_.end());
        typedAt_.clear();
    }
    if (!options_.record.empty()) {
        // A replay counts its first wait from its first poll point: so does the record.
        if (!polled_) firstRetrace_ = moment.retrace;
        for (std::size_t i = first; i < scanCodes.size(); ++i)
            recorder_.Key(moment.retrace - firstRetrace_, scanCodes[i], !moment.atRetrace);
    }
    polled_ = true;
    return kRunOn;
}

// ---------------------------------------------------------------------------
// Picture

void SdlHost::Mode(int mode) {
    if (!window_) return;
    if (mode == 0x13 && !visible_) {
        SDL_ShowWindow(window_);
        if (options_.fullscreen && !fullscreen_) ToggleFullscreen();
        SDL_RaiseWindow(window_);
        visible_ = true;
        redraw_ = true;
    } else if (mode != 0x13 && visible_) {
        // Text goes to the terminal, where the player can read it.
        SDL_HideWindow(window_);
        visible_ = false;
    }
}

// An X window manager that follows the desktop standard takes fullscreen
// requests; with none (a bare X server, a kiosk) nobody would.
bool SdlHost::WindowManaged() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    Display* x = info.info.x11.display;
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool managed = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type, &format,
                                            &count, &after, &data) == Success &&
                         type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return managed;
}

void SdlHost::ToggleFullscreen() {
    redraw_ = true;
    if (!fullscreen_ && !WindowManaged()) {
        // SDL would only ask for fullscreen and draw as if it were granted:
        // a borderless window over the whole display instead.
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) return;
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, bounds.x, bounds.y);
        SDL_SetWindowSize(window_, bounds.w, bounds.h);
        byHand_ = fullscreen_ = true;
        return;
    }
    if (fullscreen_ && byHand_) {
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        byHand_ = fullscreen_ = false;
        return;
    }
    // Desktop fullscreen keeps the monitor's mode and stays on the monitor
    // the window is on.
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        fullscreen_ = !fullscreen_;
}

SDL_Rect SdlHost::Letterbox(int width, int height) const {
    const int aspectX = options_.squarePixels ? 8 : 4;
    const int aspectY = options_.squarePixels ? 5 : 3;
    SDL_Rect r{};
    if (static_cast<int64_t>(width) * aspectY > static_cast<int64_t>(height) * aspectX) {
        r.h = height;
        r.w = static_cast<int>(static_cast<int64_t>(height) * aspectX / aspectY);
    } else {
        r.w = width;
        r.h = static_cast<int>(static_cast<int64_t>(width) * aspectY / aspectX);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

bool SdlHost::MakePictures() {
    for (SDL_Texture*& t : picture_) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kWidth, kHeight);
        if (!t) return false;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    return true;
}

void SdlHost::DropTextures() {
    for (auto* set : {&picture_, &scaled_})
        for (SDL_Texture*& t : *set) {
            if (t) SDL_DestroyTexture(t);
            t = nullptr;
        }
    if (whole_) SDL_DestroyTexture(whole_);
    whole_ = nullptr;
}

bool SdlHost::Render(const Screen& screen) {
    if (texturesLost_) {
        DropTextures();
        if (!MakePictures()) return false;
        texturesLost_ = false;
    }
    turn_ ^= 1;
    SDL_Texture* picture = picture_[turn_];
    SDL_Texture*& scaled = scaled_[turn_];
    std::uint32_t colour[256];
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t r = (screen.dac[i * 3] & 63u) * 255 / 63;
        const std::uint32_t g = (screen.dac[i * 3 + 1] & 63u) * 255 / 63;
        const std::uint32_t b = (screen.dac[i * 3 + 2] & 63u) * 255 / 63;
        colour[i] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    if (software_) {
        int width = 0, height = 0;
        SDL_GetRendererOutputSize(renderer_, &width, &height);
        const SDL_Rect target = Letterbox(width, height);
        if (target.w <= 0 || target.h <= 0) return true;
        if (!whole_ || wholeW_ != target.w || wholeH_ != target.h) {
            if (whole_) SDL_DestroyTexture(whole_);
            whole_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, target.w,
                                       target.h);
            if (!whole_) return false;
            wholeW_ = target.w, wholeH_ = target.h;
        }
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(whole_, nullptr, &pixels, &pitch) != 0) return false;
        scaler_.Scale(screen.vram, colour, target.w, target.h, static_cast<std::uint32_t*>(pixels), pitch / 4);
        SDL_UnlockTexture(whole_);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        return SDL_RenderCopy(renderer_, whole_, nullptr, &target) == 0;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, nullptr, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        const std::uint8_t* src = screen.vram + y * kWidth;
        for (int x = 0; x < kWidth; ++x) row[x] = colour[src[x]];
    }
    SDL_UnlockTexture(picture);

    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);  // pixels, not points
    const SDL_Rect target = Letterbox(width, height);

    // Whole factors at or just above the target, so that the smooth pass
    // only shrinks a little and every pixel keeps its edges.
    const int fx = std::clamp((target.w + kWidth - 1) / kWidth, 1, std::max(1, maxTexture_ / kWidth));
    const int fy = std::clamp((target.h + kHeight - 1) / kHeight, 1, std::max(1, maxTexture_ / kHeight));
    if (fx != scaledX_ || fy != scaledY_) {
        for (SDL_Texture*& t : scaled_) {
            if (t) SDL_DestroyTexture(t);
            t = nullptr;
        }
        scaledX_ = fx, scaledY_ = fy;
    }
    if (!scaled && SDL_RenderTargetSupported(renderer_)) {
        scaled =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, fx * kWidth, fy * kHeight);
        if (scaled) SDL_SetTextureScaleMode(scaled, SDL_ScaleModeLinear);
    }

    bool ok = true;
    SDL_Texture* last = picture;
    if (scaled && SDL_SetRenderTarget(renderer_, scaled) == 0) {
        ok = SDL_RenderCopy(renderer_, picture, nullptr, nullptr) == 0;
        SDL_SetRenderTarget(renderer_, nullptr);
        last = scaled;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    ok = SDL_RenderCopy(renderer_, last, nullptr, &target) == 0 && ok;
    return ok;
}

// The picture and the DAC are what the window shows already.
bool SdlHost::Unchanged(const Screen& screen) {
    constexpr std::size_t kVram = std::size_t{kWidth} * kHeight, kDac = 768;
    if (!redraw_ && shown_.size() == kVram + kDac && std::memcmp(shown_.data(), screen.vram, kVram) == 0 &&
        std::memcmp(shown_.data() + kVram, screen.dac, kDac) == 0)
        return true;
    shown_.assign(screen.vram, screen.vram + kVram);
    shown_.insert(shown_.end(), screen.dac, screen.dac + kDac);
    redraw_ = false;
    return false;
}

void SdlHost::Show(const Screen& screen) {
    if (!visible_ || screen.mode != 0x13) return;
    if (Unchanged(screen)) {
        ++unchanged_;
        // What a key did is on the screen already.
        if (options_.stats) {
            const int64_t now = NowNs();
            for (int64_t at : seenAt_) latenciesMs_.push_back(double(now - at) / 1e6);
        }
        seenAt_.clear();
        return;
    }
    if (!Render(screen)) redraw_ = true;
    // Frames are timed at the present call, as frame-pacing tools count them;
    // what the display server then spends is kept beside.
    const int64_t now = NowNs();
    SDL_RenderPresent(renderer_);
    if (!options_.stats) return;
    presents_.push_back({now, NowNs() - now, retrace_});
    for (int64_t at : seenAt_) latenciesMs_.push_back(double(now - at) / 1e6);
    seenAt_.clear();
}

void SdlHost::SaveScreenshot(const Screen& screen) {
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "soruk-%04d.png", n);
        // Claim the name first: an existing picture is never overwritten.
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            break;
        }
        ::close(fd);
        if (WritePng(name, kWidth, kHeight, ScreenRgb(screen))) {
            std::fprintf(stderr, "soruk: saved %s\n", name);
            return;
        }
        ::unlink(name);
        break;
    }
    std::fprintf(stderr, "soruk: cannot save a screenshot here\n");
}

// ---------------------------------------------------------------------------
// The end

void SdlHost::PrintStats() const {
    std::vector<double> periods;
    for (std::size_t i = 1; i < presents_.size(); ++i)
        if (presents_[i].retrace == presents_[i - 1].retrace + 1)  // not across sleeps and text screens
            periods.push_back(double(presents_[i].wallNs - presents_[i - 1].wallNs) / 1e6);
    std::fprintf(stderr, "soruk: %zu frames presented, %llu unchanged frames not drawn again", presents_.size(),
                 static_cast<unsigned long long>(unchanged_));
    if (!periods.empty()) {
        double sum = 0;
        std::vector<double> deviation;
        for (double p : periods) {
            sum += p;
            deviation.push_back(std::fabs(p - kRetraceMs));
        }
        std::sort(deviation.begin(), deviation.end());
        const std::size_t at = std::min(deviation.size() - 1, (deviation.size() * 99 + 99) / 100 - 1);
        std::fprintf(stderr, ", mean period %.4f ms (%zu periods), 99th-percentile deviation %.3f ms",
                     sum / double(periods.size()), periods.size(), deviation[at]);
    }
    std::fprintf(stderr, "\n");
    if (!presents_.empty()) {
        std::vector<double> took;
        for (const Present& p : presents_) took.push_back(double(p.durationNs) / 1e6);
        std::sort(took.begin(), took.end());
        double sum = 0;
        for (double t : took) sum += t;
        std::fprintf(stderr, "soruk: present calls took %.3f ms on average, %.3f ms at the 99th percentile\n",
                     sum / double(took.size()), took[std::min(took.size() - 1, (took.size() * 99 + 99) / 100 - 1)]);
    }
    if (latenciesMs_.empty()) {
        std::fprintf(stderr, "soruk: input latency: no keys\n");
    } else {
        std::vector<double> l = latenciesMs_;
        std::sort(l.begin(), l.end());
        const double median = l.size() % 2 ? l[l.size() / 2] : (l[l.size() / 2 - 1] + l[l.size() / 2]) / 2;
        std::fprintf(stderr, "soruk: input latency median %.2f ms, worst %.2f ms (%zu keys)\n", median, l.back(),
                     l.size());
    }
}

void SdlHost::Shutdown(int status) {
    (void)status;
    if (shutDown_) return;
    shutDown_ = true;
    if (options_.stats) PrintStats();
    if (!options_.record.empty() && !recorder_.Save(options_.record))
        std::fprintf(stderr, "soruk: cannot write %s\n", options_.record.c_str());
    Close();
}

void SdlHost::Close() {
    if (sound_) {
        speaker_.Close();
        sound_ = false;
    }
    testPad_.reset();
    pads_.Close();
    DropTextures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    visible_ = false;
    if (sdlStarted_) SDL_Quit();
    sdlStarted_ = false;
}

}  // namespace

std::unique_ptr<Host> MakeSdlHost(const Options& options, int& status) {
    Script script;
    if (!options.input.empty()) {
        std::string error;
        if (!LoadScript(options.input, script, error)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            status = kExitUsage;
            return nullptr;
        }
    }
    auto sdl = std::make_unique<SdlHost>(options);
    std::string error;
    if (!sdl->Start(error)) {
        std::fprintf(stderr, "soruk: %s\n", error.c_str());
        status = kExitError;
        return nullptr;
    }
    if (!options.input.empty()) sdl->Replay(std::move(script));
    status = kExitNormal;
    return sdl;
}

}  // namespace host
