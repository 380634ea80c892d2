// The picture in a window: textures, the sharp scaling, the letterbox, the
// present, fullscreen, and screenshots.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/options.h"
#include "host/sdl/sharp_scale.h"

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

    // Opens the hidden window and its renderer (SDL's video must be on);
    // false with the reason in error.
    bool Open(const WindowOptions& options, bool squarePixels, std::string& error);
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
    // Draws the picture, ready to present; false if drawing failed.
    bool Render(const Screen& screen);
    void Present();

private:
    bool MakePictures();
    void DropTextures();
    bool RenderInSoftware(const Screen& screen, const std::array<std::uint32_t, 256>& colour);
    bool WindowManaged() const;

    bool squarePixels_ = false;
    bool startFullscreen_ = false;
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
    // In software, the picture is scaled once on the CPU instead of twice by SDL.
    bool software_ = false;
    SharpScaler scaler_;
    SDL_Texture* whole_ = nullptr;  // the scaled picture, in software
    int wholeW_ = 0, wholeH_ = 0;
    std::vector<std::uint8_t> shown_;  // the picture and DAC last drawn
    bool redraw_ = true;
    // Fullscreen done by hand where no window manager would grant it.
    bool byHand_ = false;
    SDL_Rect windowed_{};
};

}  // namespace host
