// The window itself: opened with a renderer that suits the machine (or none),
// shown and hidden with the game's mode, its place, and fullscreen.
#include "host/sdl/video.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace host {

namespace {

// The renderer draws with GL, and its context is Mesa's CPU rasterizer (as
// under Xvfb): a guess about the GPU that proved wrong.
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

bool Set(const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0' && SDL_strcmp(value, "0") != 0;
}

// Whether a GPU would draw, found without making a GL context (which maps
// tens of megabytes of the GL driver, only to learn that it is the CPU's):
// an X server offers a direct-rendering extension only with a GPU driver
// behind it (Xvfb offers none), and Wayland's GL needs a render node.
bool GpuThere(SDL_Window* window) {
    if (const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER); asked != nullptr && *asked != '\0')
        return SDL_strcmp(asked, "software") != 0;
    if (Set("LIBGL_ALWAYS_SOFTWARE")) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || SDL_strcmp(driver, "dummy") == 0) return false;
    if (SDL_strcmp(driver, "wayland") == 0) {
        for (int node = 128; node < 136; ++node)
            if (::access(("/dev/dri/renderD" + std::to_string(node)).c_str(), R_OK | W_OK) == 0) return true;
        return false;
    }
    if (SDL_strcmp(driver, "x11") != 0) return true;  // let SDL find out
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
        int opcode = 0, event = 0, error = 0;
        if (XQueryExtension(info.info.x11.display, extension, &opcode, &event, &error)) return true;
    }
#else
    (void)window;
#endif
    return false;
}

// The monitors there are now, each with the part windows may take.
std::vector<Monitor> Monitors() {
    std::vector<Monitor> monitors;
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
        Monitor m;
        if (SDL_GetDisplayBounds(d, &m.bounds) != 0) m.bounds = {};
        if (SDL_GetDisplayUsableBounds(d, &m.usable) != 0 || m.usable.w < 1 || m.usable.h < 1) m.usable = m.bounds;
        monitors.push_back(m);
    }
    return monitors;
}

}  // namespace

// The CRT look where a GPU draws: the window made anew for GL (SDL picks
// an X visual for it at creation), and our shader on it.
bool Video::OpenShader(const WindowOptions& options, const SDL_Rect& at, Uint32 flags) {
    SDL_DestroyWindow(window_);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window_ = SDL_CreateWindow("SORUK", at.x, at.y, at.w, at.h, flags | SDL_WINDOW_OPENGL);
    if (!window_) window_ = SDL_CreateWindow("SORUK", at.x, at.y, at.w, at.h, flags);
    if (!window_) return false;
    gl_ = std::make_unique<GlPicture>();
    std::string why;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL) != 0 && gl_->Open(window_, options.vsync, why)) return true;
    gl_.reset();
    if (!why.empty()) std::fprintf(stderr, "soruk: the CRT look is drawn on the CPU: %s\n", why.c_str());
    return true;
}

bool Video::Open(const WindowOptions& options, bool squarePixels, const WindowPlace* last, std::string& error) {
    squarePixels_ = squarePixels;
    look_ = options.look;
    startFullscreen_ = options.fullscreen;
    int display = options.display;
    if (display >= SDL_GetNumVideoDisplays()) {
        std::fprintf(stderr, "soruk: there is no display %d (displays 0 to %d): the window opens on display 0\n",
                     display, SDL_GetNumVideoDisplays() - 1);
        display = 0;
    }
    const int scale = options.scale > 0 ? options.scale : 3;
    int width = scale * kScreenWidth;
    int height = scale * (squarePixels ? kScreenHeight : 240);
    int x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(display)), y = x;
    // The command line wins over what was kept; what was kept is fitted to
    // the monitors there are now (one may be unplugged or smaller since, or
    // the file written by someone else).
    if (last != nullptr) {
        const Opening opening = FitPlace(last->windowed, !options.sizeNamed, !options.displayNamed, width, height,
                                         squarePixels ? kScreenHeight : 240, Monitors(), display);
        width = opening.rect.w;
        height = opening.rect.h;
        if (opening.placed) x = opening.rect.x, y = opening.rect.y;
        if (!options.fullscreenNamed) startFullscreen_ = last->fullscreen;
    }
    windowed_ = {x, y, width, height};
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    window_ = SDL_CreateWindow("SORUK", x, y, width, height, flags);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    const bool gpu = GpuThere(window_);
    if (gpu && look_ == Look::Crt && !OpenShader(options, windowed_, flags)) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    if (gl_) return true;
    if (gpu && look_ != Look::Crt) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (renderer_ && !Set(SDL_HINT_RENDER_DRIVER) && GlInSoftware(renderer_)) {
            // GL emulated on the CPU costs many times what drawing on the
            // CPU ourselves does for a picture that is only copied out
            // (unless the player named the driver).
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
        }
    }
    if (!renderer_) {
        // Straight to the X server's shared memory, not through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        software_ = true;
        if (!SDL_GetWindowSurface(window_)) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
        return true;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.max_texture_width > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    if (!MakePictures()) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    return true;
}

int Video::XConnection() const {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    return ConnectionNumber(info.info.x11.display);
#else
    return -1;
#endif
}

WindowPlace Video::Place() const {
    WindowPlace place;
    place.fullscreen = fullscreen_;
    place.windowed = windowed_;
    if (!fullscreen_ && window_) {
        SDL_GetWindowPosition(window_, &place.windowed.x, &place.windowed.y);
        SDL_GetWindowSize(window_, &place.windowed.w, &place.windowed.h);
        // A new window is placed by its frame's corner, a window's position
        // is its inside's: without the frame it would creep at each start.
        int top = 0, left = 0;
        if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) == 0)
            place.windowed.x -= left, place.windowed.y -= top;
    }
    place.display = window_ ? std::max(0, SDL_GetWindowDisplayIndex(window_)) : 0;
    return place;
}

void Video::Close() {
    DropTextures();
    gl_.reset();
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

void Video::Resize(int scale) {
    windowed_.w = scale * kScreenWidth;
    windowed_.h = scale * (squarePixels_ ? kScreenHeight : 240);
    if (window_ && !fullscreen_) SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    redraw_ = true;
}

// An X window manager that follows the desktop standard takes fullscreen
// requests; with none (a bare X server, a kiosk) nobody would.
bool Video::WindowManaged() const {
#if defined(SDL_VIDEO_DRIVER_X11)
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
#else
    return true;  // a Windows desktop always has its window manager
#endif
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
    if (!fullscreen_) {
        SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
        SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    }
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
        fullscreen_ = !fullscreen_;
}

}  // namespace host
