// The picture in a window: the window itself, its renderer, its place and
// fullscreen (video.cpp), and the drawing: textures, the sharp scaling, the
// letterbox, the overlay and the present (video_render.cpp).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/options.h"
#include "host/sdl/crt_scale.h"
#include "host/sdl/gl_picture.h"
#include "host/sdl/overlay.h"
#include "host/sdl/sharp_scale.h"
#include "host/sdl/window_place.h"

namespace host {

// Where a picture of the screen's shape (4:3, or 8:5 with square pixels)
// goes in an output of width x height pixels: as large as fits, centred.
SDL_Rect Letterbox(int width, int height, bool squarePixels);

class Video {
public:
    Video() = default;
    Video(const Video&) = delete;
    Video& operator=(const Video&) = delete;
    ~Video() { Close(); }

    // Opens the hidden window and its renderer (SDL's video must be on), at
    // the place it had last time where the options name none; false with the
    // reason in error.
    bool Open(const WindowOptions& options, bool squarePixels, const WindowPlace* last, std::string& error);
    void Close();

    // Mode 13h shows the window; text mode hides it for the terminal.
    void Mode(int mode);
    bool Visible() const { return visible_; }
    void ToggleFullscreen();
    // The render device was reset: every texture is gone.
    void TexturesLost() { texturesLost_ = redraw_ = true; }
    // The window was resized, exposed or shown: what it showed is gone.
    void Spoilt() { redraw_ = true; }

    // The picture and DAC are what the window shows already: no need to
    // draw or present them again. Otherwise takes them as the new picture.
    bool Unchanged(const Screen& screen);
    // Draws the picture with the overlay on top, ready to present; false if
    // drawing failed.
    bool Render(const Screen& screen, const Overlay& overlay);
    void Present();

    // Drawn by the CPU into the window's own surface (no renderer at all).
    bool Software() const { return software_; }
    // Drawn by our own GL shader (the CRT look where a GPU draws).
    bool Shader() const { return gl_ != nullptr; }
    SDL_Window* Window() const { return window_; }
    // The X server's connection, or -1 (another display).
    int XConnection() const;
    // The window's place now, to be kept for the next start.
    WindowPlace Place() const;
    bool Fullscreen() const { return fullscreen_; }
    // The windowed size for this scale, at once (kept for later in fullscreen).
    void Resize(int scale);
    void SquarePixels(bool square) {
        squarePixels_ = square;
        redraw_ = true;
    }
    // The look from now on; false where it shows only from the next start
    // (the CRT look where the GPU's renderer draws without our shader).
    bool SetLook(Look look) {
        look_ = look;
        redraw_ = true;
        return look != Look::Crt || software_ || gl_ != nullptr;
    }
    // The line of the menu last drawn under the window's point x, y; -1 for none.
    int MenuLineAt(int x, int y) const;

private:
    bool MakePictures();
    void DropTextures();
    bool RenderInSoftware(const Screen& screen, const std::array<std::uint32_t, 256>& colour, const Overlay& overlay);
    bool DrawOverlay(const Overlay& overlay, const SDL_Rect& target);
    bool WindowManaged() const;

    bool OpenShader(const WindowOptions& options, const SDL_Rect& at, Uint32 flags);
    bool Crt(int height) const { return look_ == Look::Crt && CrtShows(height); }

    bool squarePixels_ = false;
    bool startFullscreen_ = false;
    Look look_ = Look::Sharp;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // Two of each, used in turn, so that drawing a frame never waits for the
    // display to finish with the one before.
    std::array<SDL_Texture*, 2> picture_{};  // 320 x 200, sampled nearest
    std::array<SDL_Texture*, 2> scaled_{};   // whole multiples of it, sampled linear
    int scaledX_ = 0, scaledY_ = 0;          // the factors of scaled_
    int turn_ = 0;
    int maxTexture_ = 4096;
    bool texturesLost_ = false;
    bool visible_ = false;
    bool fullscreen_ = false;
    // In software, the picture is scaled once on the CPU straight into the
    // window's surface, instead of into a texture that SDL copies again.
    bool software_ = false;
    SharpScaler scaler_;
    CrtScaler crtScaler_;
    std::unique_ptr<GlPicture> gl_;
    std::vector<std::uint32_t> glPicture_;  // the picture as ARGB, for the shader
    std::vector<std::uint32_t> converted_;  // for a surface of another format
    // The overlay's texture on the GPU path, made when its text changes.
    struct Drawn {
        std::string text;
        TextImage image;
        SDL_Texture* texture = nullptr;
    };
    std::array<Drawn, 4> overlayTextures_{};  // the tables, the mark, the note and the menu
    // Where the menu was drawn: its image's size in the picture's target.
    int menuW_ = 0, menuH_ = 0;
    SDL_Rect menuTarget_{};
    void DrawMenuInSoftware(const Overlay& overlay, std::uint32_t* out, int pitch, int width, int height);
    std::vector<std::uint8_t> shown_;  // the picture and DAC last drawn
    bool redraw_ = true;
    // Fullscreen done by hand where no window manager would grant it.
    bool byHand_ = false;
    SDL_Rect windowed_{};  // where the window was before fullscreen
};

}  // namespace host
