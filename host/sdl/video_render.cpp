// Drawing the picture into the window: on the CPU straight into the window's
// surface, or through textures on the GPU, with the overlay on top.
#include "host/sdl/video.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "host/media/dac.h"
#include "host/sdl/menu.h"

namespace host {

namespace {

// Pixels laid out as the scaler writes them (xRGB in 32 bits).
bool Argb(Uint32 format) {
    // Both formats keep red, green and blue in the same bits of a 32-bit pixel and differ only in
    // whether the top byte counts as alpha, so the scalers can write into either kind of surface
    // without a conversion.
    return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
}

}  // namespace

// Compares the two shapes by cross-multiplying, in 64 bits so that large sizes can't overflow. For
// 1920 x 1080 at 4:3, 5760 > 4320: the output is too wide, so the picture is 1440 x 1080 with x =
// 240. For 1000 x 1000 the width limits instead, giving 1000 x 750 with y = 125. Division rounds
// down, so a tiny output can yield a side of 0.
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

// Overwrites the pointers without freeing what they held, so once pictures exist DropTextures has
// to run first. If the second texture fails, the first stays in picture_ for DropTextures to free.
bool Video::MakePictures() {
    for (SDL_Texture*& t : picture_) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kScreenWidth,
                              kScreenHeight);
        if (!t) return false;
        SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
    }
    return true;
}

// Has to run while the renderer still exists, because destroying a renderer frees its textures
// too; Close keeps that order. Each pointer is cleared, so a repeated call does nothing.
void Video::DropTextures() {
    for (auto* set : {&picture_, &scaled_})
        for (SDL_Texture*& t : *set) {
            if (t) SDL_DestroyTexture(t);
            t = nullptr;
        }
    for (Drawn& d : overlayTextures_) {
        if (d.texture) SDL_DestroyTexture(d.texture);
        // Clears the cached text along with the texture, so DrawOverlay makes the image again.
        d = Drawn{};
    }
}

// Compares pixels and palette only; an overlay change is not noticed here. A false answer already
// records the screen as shown and clears redraw_, so the caller should draw at once: asking again
// with the same screen returns true.
bool Video::Unchanged(const Screen& screen) {
    constexpr std::size_t kVram = std::size_t{kScreenWidth} * kScreenHeight, kDac = 768;
    // The size test keeps memcmp from reading past the end of shown_ while it is still empty.
    if (!redraw_ && shown_.size() == kVram + kDac && std::memcmp(shown_.data(), screen.vram, kVram) == 0 &&
        std::memcmp(shown_.data() + kVram, screen.dac, kDac) == 0)
        return true;
    // Pixels first, then the 768 DAC bytes at offset kVram, the layout the comparison above relies
    // on.
    shown_.assign(screen.vram, screen.vram + kVram);
    shown_.insert(shown_.end(), screen.dac, screen.dac + kDac);
    redraw_ = false;
    return false;
}

bool Video::RenderInSoftware(const Screen& screen, const std::array<std::uint32_t, 256>& colour,
                             const Overlay& overlay) {
    // Fetched each time: a resize makes the surface anew.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    const SDL_Rect target = Letterbox(surface->w, surface->h, squarePixels_);
    // Nothing fits in such a window, which counts as success rather than a failed drawing.
    if (target.w <= 0 || target.h <= 0) return true;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    // With a matching format everything is drawn in place; otherwise it goes to converted_ and is
    // converted at the end.
    const bool direct = Argb(surface->format->format);
    std::uint32_t* out = nullptr;
    int pitch = 0;
    if (direct) {
        // SDL's pitch is in bytes, the scalers' in pixels.
        pitch = surface->pitch / 4;
        out = static_cast<std::uint32_t*>(surface->pixels) + static_cast<std::size_t>(target.y) * pitch + target.x;
        // The letterbox's bars, then the picture between them.
        auto* all = static_cast<std::uint32_t*>(surface->pixels);
        // Only the bars are painted black; the scaler overwrites every pixel between them.
        for (int row = 0; row < surface->h; ++row) {
            std::uint32_t* line = all + static_cast<std::size_t>(row) * pitch;
            if (row < target.y || row >= target.y + target.h) {
                std::fill(line, line + surface->w, 0xFF000000u);
            } else {
                std::fill(line, line + target.x, 0xFF000000u);
                std::fill(line + target.x + target.w, line + surface->w, 0xFF000000u);
            }
        }
    } else {
        // Holds the picture without bars, so its rows follow each other without padding.
        converted_.resize(static_cast<std::size_t>(target.w) * target.h);
        out = converted_.data();
        pitch = target.w;
    }
    if (Crt(target.h))
        crtScaler_.Scale(screen.vram, colour.data(), target.w, target.h, out, pitch);
    else
        scaler_.Scale(screen.vram, colour.data(), target.w, target.h, out, pitch);
    // Later parts cover earlier ones: board, menu, mark, note, the same order as in DrawOverlay.
    if (!overlay.board.empty()) {
        Dim(out, pitch, target.w, target.h);
        const TextImage board = RenderLines(overlay.board, overlay.marked);
        const OverlayPlace at = BoardPlace(board, target.w, target.h);
        BlendText(board, at.scale, at.x, at.y, out, pitch, target.w, target.h);
    }
    DrawMenuInSoftware(overlay, out, pitch, target.w, target.h);
    if (!overlay.mark.empty()) {
        const TextImage mark = RenderText(overlay.mark);
        const OverlayPlace at = MarkPlace(mark, target.w, target.h);
        BlendText(mark, at.scale, at.x, at.y, out, pitch, target.w, target.h);
    }
    if (!overlay.note.empty()) {
        const TextImage note = RenderText(overlay.note);
        const OverlayPlace at = NotePlace(note, target.w, target.h);
        BlendText(note, at.scale, at.x, at.y, out, pitch, target.w, target.h);
    }
    menuTarget_ = target;
    // A failed conversion is kept in ok instead of returned at once, so that the surface is still
    // unlocked.
    bool ok = true;
    if (!direct) {
        // The bars are filled in the surface's own format, and the finished picture, overlay
        // included, is converted into place between them.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        auto* to = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(target.y) * surface->pitch +
                   static_cast<std::size_t>(target.x) * surface->format->BytesPerPixel;
        ok = SDL_ConvertPixels(target.w, target.h, SDL_PIXELFORMAT_ARGB8888, converted_.data(), target.w * 4,
                               surface->format->format, to, surface->pitch) == 0;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return ok;
}

void Video::DrawMenuInSoftware(const Overlay& overlay, std::uint32_t* out, int pitch, int width, int height) {
    // Cleared before the early return, so that MenuLineAt finds no line when no menu is drawn.
    menuW_ = menuH_ = 0;
    if (overlay.menu.empty()) return;
    // A board has already darkened the picture; dimming again would make it darker still.
    if (overlay.board.empty()) Dim(out, pitch, width, height);
    const TextImage menu = RenderMenu(overlay.menu, overlay.chosen);
    const OverlayPlace at = MenuPlace(menu, width, height);
    BlendText(menu, at.scale, at.x, at.y, out, pitch, width, height);
    menuW_ = menu.width;
    menuH_ = menu.height;
}

int Video::MenuLineAt(int x, int y) const {
    if (menuW_ == 0 || !window_) return -1;
    // The window's points in the drawing's pixels (more of them on a high-density screen).
    int pointsW = 0, pointsH = 0, pixelsW = 0, pixelsH = 0;
    SDL_GetWindowSize(window_, &pointsW, &pointsH);
    if (software_) {
        const SDL_Surface* surface = SDL_GetWindowSurface(window_);
        pixelsW = surface ? surface->w : pointsW;
        pixelsH = surface ? surface->h : pointsH;
    } else {
        SDL_GetRendererOutputSize(renderer_, &pixelsW, &pixelsH);
    }
    if (pointsW <= 0 || pointsH <= 0) return -1;
    // Multiplies before dividing, as the whole-number ratio would lose its fraction: with 960
    // points over 1440 pixels, x = 101 becomes 151, not 101. The result is relative to the
    // picture's corner, so points in the left or top bar turn negative.
    const int px = x * pixelsW / pointsW - menuTarget_.x, py = y * pixelsH / pointsH - menuTarget_.y;
    TextImage size;
    size.width = menuW_;
    size.height = menuH_;
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function.
    return host::MenuLineAt(size, menuTarget_.w, menuTarget_.h, px, py);
}

// The overlay on the GPU path: each text a small texture, scaled by whole
// steps and sampled nearest, so that its dots stay sharp; the tables over
// the picture darkened by a blended black.
bool Video::DrawOverlay(const Overlay& overlay, const SDL_Rect& target) {
    bool ok = true;
    // One darkening serves both board and menu, as in software. The top byte of kDim is the alpha
    // of the black.
    if (!overlay.board.empty() || !overlay.menu.empty()) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, overlay_detail::kDim >> 24);
        ok = SDL_RenderFillRect(renderer_, &target) == 0;
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    }
    menuW_ = menuH_ = 0;
    menuTarget_ = target;
    // Drawing order, not index order: the menu (3) goes over the board (0), then the mark (1) and
    // the note (2) on top.
    for (int part : {0, 3, 1, 2}) {
        // The board's key holds its lines and which one is marked.
        std::string text = part == 0 || part == 3 ? std::string() : part == 1 ? overlay.mark : overlay.note;
        if (part == 0 && !overlay.board.empty()) {
            text = std::to_string(overlay.marked);
            for (const std::string& line : overlay.board) text += "\n" + line;
        }
        if (part == 3 && !overlay.menu.empty()) {
            // The chosen line is part of the key, so moving the choice redraws the image even
            // though the lines stay the same: "1\n..." becomes "2\n...".
            text = std::to_string(overlay.chosen);
            for (const std::string& line : overlay.menu) text += "\n" + line;
        }
        Drawn& d = overlayTextures_[static_cast<std::size_t>(part)];
        // The texture is kept while its part is hidden, so the same text can return without being
        // rendered again.
        if (text.empty()) continue;
        // A missing texture counts as a change, so a failed creation is tried again at the next
        // drawing.
        if (!d.texture || d.text != text) {
            if (d.texture) SDL_DestroyTexture(d.texture);
            d.text = text;
            d.image = part == 0   ? RenderLines(overlay.board, overlay.marked)
                      : part == 3 ? RenderMenu(overlay.menu, overlay.chosen)
                                  : RenderText(text);
            d.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, d.image.width,
                                          d.image.height);
            if (!d.texture) return false;
            SDL_SetTextureBlendMode(d.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(d.texture, SDL_ScaleModeNearest);
            SDL_UpdateTexture(d.texture, nullptr, d.image.pixels.data(), d.image.width * 4);
        }
        const OverlayPlace at = part == 0   ? BoardPlace(d.image, target.w, target.h)
                                : part == 3 ? MenuPlace(d.image, target.w, target.h)
                                : part == 1 ? MarkPlace(d.image, target.w, target.h)
                                            : NotePlace(d.image, target.w, target.h);
        if (part == 3) menuW_ = d.image.width, menuH_ = d.image.height;
        const SDL_Rect to{target.x + at.x, target.y + at.y, d.image.width * at.scale, d.image.height * at.scale};
        ok = SDL_RenderCopy(renderer_, d.texture, nullptr, &to) == 0 && ok;
    }
    return ok;
}

bool Video::Render(const Screen& screen, const Overlay& overlay) {
    const auto colour = DacArgb(screen.dac);
    if (software_) return RenderInSoftware(screen, colour, overlay);
    if (gl_) {
        glPicture_.resize(std::size_t{kScreenWidth} * kScreenHeight);
        for (std::size_t i = 0; i < glPicture_.size(); ++i) glPicture_[i] = colour[screen.vram[i]];
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        const SDL_Rect target = Letterbox(width, height, squarePixels_);
        return gl_->Render(glPicture_.data(), width, height, target, Crt(target.h), overlay);
    }
    // The flag is cleared only after the pictures are made again, so a failure is retried at the
    // next call.
    if (texturesLost_) {
        DropTextures();
        if (!MakePictures()) return false;
        texturesLost_ = false;
    }
    turn_ ^= 1;
    SDL_Texture* picture = picture_[turn_];
    // A reference, so that the texture created below is stored in scaled_.
    SDL_Texture*& scaled = scaled_[turn_];
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(picture, nullptr, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < kScreenHeight; ++y) {
        // The locked texture's pitch is in bytes and may exceed 320 x 4, so each row's start is
        // computed from it.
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
    // Both textures go, as both have the old size; each is made again when its turn comes.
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
    // Without a scaled texture the picture is stretched straight to the target with nearest
    // sampling: less even, but still shown.
    SDL_Texture* last = picture;
    if (scaled && SDL_SetRenderTarget(renderer_, scaled) == 0) {
        ok = SDL_RenderCopy(renderer_, picture, nullptr, nullptr) == 0;
        // Back to the window before the clear and the final copy, which would otherwise land in
        // the texture.
        SDL_SetRenderTarget(renderer_, nullptr);
        last = scaled;
    }
    // Set at each frame, because DrawOverlay leaves a translucent black as the draw colour. The
    // clear also paints the bars.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    ok = SDL_RenderCopy(renderer_, last, nullptr, &target) == 0 && ok;
    if (!overlay.Empty()) ok = DrawOverlay(overlay, target) && ok;
    return ok;
}

// Follows the path Render took: Open returns as soon as gl_ is up, before software_ can be set.
void Video::Present() {
    if (gl_)
        gl_->Present();
    else if (software_)
        SDL_UpdateWindowSurface(window_);
    else
        SDL_RenderPresent(renderer_);
}

}  // namespace host
