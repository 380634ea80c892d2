// The picture drawn by our own OpenGL (or OpenGL ES) shader where SDL's
// renderer cannot do a look: the sharp scaling, or the CRT look in two
// passes (its beams once a column, then drawn across), the overlay on top.
// GL is reached only through SDL_GL_GetProcAddress, so the window module
// needs no GL library until this is used, and anything missing (no
// context, a call, a shader that does not build) is a reason to fall back
// to drawing on the CPU.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/sdl/overlay.h"

namespace host {

struct GlCalls;

class GlPicture {
public:
    GlPicture();
    GlPicture(const GlPicture&) = delete;
    GlPicture& operator=(const GlPicture&) = delete;
    ~GlPicture();

    // On a window made with SDL_WINDOW_OPENGL. False with why when GL cannot
    // draw here, or draws only on the CPU and nobody asked for it by name
    // (then the CPU's own drawing costs far less).
    bool Open(SDL_Window* window, bool vsync, std::string& why);
    void Close();

    // The picture (320 x 200, ARGB) in target (window pixels, from the top
    // left) of an output of width x height, in the CRT look or sharp.
    bool Render(const std::uint32_t* picture, int width, int height, const SDL_Rect& target, bool crt,
                const Overlay& overlay);
    void Present();

private:
    struct Text {
        std::string key;
        TextImage image;
        unsigned texture = 0;
    };
    void Quad(int width, int height, const SDL_Rect& to);
    // The CRT look's first pass: the columns' light for a target of rows.
    bool Beams(int rows);
    bool DrawImage(Text& text, const std::string& key, const TextImage& image, int width, int height,
                   const SDL_Rect& to);

    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlCalls> gl_;
    unsigned picture_ = 0, blank_ = 0, buffer_ = 0;
    unsigned light_ = 0, frame_ = 0;  // the CRT look's columns of light, 320 x lightRows_, and their framebuffer
    int lightRows_ = 0;
    unsigned look_ = 0, beams_ = 0, plain_ = 0;  // the programs: the picture's, its beams, a texture's for the overlay
    int lookTarget_ = -1, lookSource_ = -1, lookCrt_ = -1, beamsRows_ = -1, plainTint_ = -1;
    std::vector<std::uint8_t> rgba_;
    std::array<Text, 3> texts_{};  // the tables, the mark and the note
};

}  // namespace host
