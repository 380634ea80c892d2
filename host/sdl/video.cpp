#include "host/sdl/video.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "host/media/dac.h"
#include "host/media/png.h"

namespace host {

namespace {

// The renderer draws with GL, and its context is Mesa's CPU rasterizer (as
// under Xvfb).
bool GlInSoftware(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return false;
    if (std::strcmp(info.name, "opengl") != 0 && std::strcmp(info.name, "opengles2") != 0) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return false;
    const auto* name = reinterpret_cast<const char*>(get(0x1F01));  // GL_RENDERER
    if (!name) return false;
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (std::strstr(name, soft)) return true;
    return false;
}

}  // namespace

SDL_Rect Letterbox(int width, int height, bool squarePixels) {
    const int aspectX = squarePixels ? 8 : 4;
    const int aspectY = squarePixels ? 5 : 3;
    SDL_Rect r{};
    if (static_cast<std::int64_t>(width) * aspectY > static_cast<std::int64_t>(height) * aspectX) {
        r.h = height;
        r.w = static_cast<int>(static_cast<std::int64_t>(height) * aspectX / aspectY);
    } else {
        r.w = width;
        r.h = static_cast<int>(static_cast<std::int64_t>(width) * aspectY / aspectX);
    }
    r.x = (width - r.w) / 2;
    r.y = (height - r.h) / 2;
    return r;
}

bool Video::Open(const WindowOptions& options, bool squarePixels, std::string& error) {
    squarePixels_ = squarePixels;
    startFullscreen_ = options.fullscreen;
    int display = options.display;
    if (display >= SDL_GetNumVideoDisplays()) {
        std::fprintf(stderr, "soruk: there is no display %d (displays 0 to %d): the window opens on display 0\n",
                     display, SDL_GetNumVideoDisplays() - 1);
        display = 0;
    }
    const int scale = options.scale > 0 ? options.scale : 3;
    const int width = scale * kScreenWidth;
    const int height = scale * (squarePixels ? kScreenHeight : 240);
    window_ =
        SDL_CreateWindow("SORUK", SDL_WINDOWPOS_CENTERED_DISPLAY(display), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                         width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (renderer_ && GlInSoftware(renderer_)) {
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
    return true;
}

void Video::Close() {
    DropTextures();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    visible_ = false;
}

void Video::Mode(int mode) {
    if (!window_) return;
    if (mode == 0x13 && !visible_) {
        SDL_ShowWindow(window_);
        if (startFullscreen_ && !fullscreen_) ToggleFullscreen();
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
bool Video::WindowManaged() const {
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

void Video::ToggleFullscreen() {
    redraw_ = true;
    if (!fullscreen_ && !WindowManaged()) {
        // SDL would only ask for fullscreen and draw as if it were granted,
        // leaving a corner of the picture in the window: a borderless window
        // over the whole display instead.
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

bool Video::MakePictures() {
    for (SDL_Texture*& t : picture_) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                              kScreenHeight);
        if (!t) return false;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    return true;
}

void Video::DropTextures() {
    for (auto* set : {&picture_, &scaled_})
        for (SDL_Texture*& t : *set) {
            if (t) SDL_DestroyTexture(t);
            t = nullptr;
        }
    if (whole_) SDL_DestroyTexture(whole_);
    whole_ = nullptr;
}

bool Video::Unchanged(const Screen& screen) {
    constexpr std::size_t kVram = std::size_t{kScreenWidth} * kScreenHeight, kDac = 768;
    if (!redraw_ && shown_.size() == kVram + kDac && std::memcmp(shown_.data(), screen.vram, kVram) == 0 &&
        std::memcmp(shown_.data() + kVram, screen.dac, kDac) == 0)
        return true;
    shown_.assign(screen.vram, screen.vram + kVram);
    shown_.insert(shown_.end(), screen.dac, screen.dac + kDac);
    redraw_ = false;
    return false;
}

bool Video::RenderInSoftware(const Screen& screen, const std::array<std::uint32_t, 256>& colour) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);
    const SDL_Rect target = Letterbox(width, height, squarePixels_);
    if (target.w <= 0 || target.h <= 0) return true;
    if (!whole_ || wholeW_ != target.w || wholeH_ != target.h) {
        if (whole_) SDL_DestroyTexture(whole_);
        whole_ =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, target.w, target.h);
        if (!whole_) return false;
        wholeW_ = target.w, wholeH_ = target.h;
    }
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(whole_, nullptr, &pixels, &pitch) != 0) return false;
    scaler_.Scale(screen.vram, colour.data(), target.w, target.h, static_cast<std::uint32_t*>(pixels), pitch / 4);
    SDL_UnlockTexture(whole_);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    return SDL_RenderCopy(renderer_, whole_, nullptr, &target) == 0;
}

bool Video::Render(const Screen& screen) {
    if (texturesLost_) {
        DropTextures();
        if (!MakePictures()) return false;
        texturesLost_ = false;
    }
    turn_ ^= 1;
    SDL_Texture* picture = picture_[turn_];
    SDL_Texture*& scaled = scaled_[turn_];
    const auto colour = DacArgb(screen.dac);
    if (software_) return RenderInSoftware(screen, colour);
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, nullptr, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < kScreenHeight; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        const std::uint8_t* src = screen.vram + y * kScreenWidth;
        for (int x = 0; x < kScreenWidth; ++x) row[x] = colour[src[x]];
    }
    SDL_UnlockTexture(picture);

    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer_, &width, &height);  // pixels, not points
    const SDL_Rect target = Letterbox(width, height, squarePixels_);

    // Whole factors at or just above the target, so that the smooth pass
    // only shrinks a little and every pixel keeps its edges.
    const int fx = std::clamp((target.w + kScreenWidth - 1) / kScreenWidth, 1, std::max(1, maxTexture_ / kScreenWidth));
    const int fy =
        std::clamp((target.h + kScreenHeight - 1) / kScreenHeight, 1, std::max(1, maxTexture_ / kScreenHeight));
    if (fx != scaledX_ || fy != scaledY_) {
        for (SDL_Texture*& t : scaled_) {
            if (t) SDL_DestroyTexture(t);
            t = nullptr;
        }
        scaledX_ = fx, scaledY_ = fy;
    }
    if (!scaled && SDL_RenderTargetSupported(renderer_)) {
        scaled = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, fx * kScreenWidth,
                                   fy * kScreenHeight);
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

void Video::Present() {
    SDL_RenderPresent(renderer_);
}

}  // namespace host
