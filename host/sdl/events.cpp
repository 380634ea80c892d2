#include "host/sdl/events.h"

#include "host/pacing.h"
#include "host/sdl/keymap.h"
#include "host/sdl/stats.h"
#include "host/sdl/video.h"

namespace host {

void Events::Pump(bool replaying) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
                break;
            case SDL_RENDER_DEVICE_RESET:
                // Every texture is gone; the next picture makes them anew.
                video_.TexturesLost();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                OnKey(event.key, replaying);
                break;
            default:
                break;
        }
    }
}

void Events::OnKey(const SDL_KeyboardEvent& key, bool replaying) {
    const SDL_Scancode code = key.keysym.scancode;
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    const bool down = key.type == SDL_KEYDOWN;
    if (down && !key.repeat) {
        if (code == SDL_SCANCODE_F12) {
            swallowed_[code] = true;
            shotWanted_ = true;
            return;
        }
        if (code == SDL_SCANCODE_F10) {
            swallowed_[code] = true;
            captureToggled_ = !captureToggled_;
            return;
        }
        if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
            swallowed_[code] = true;
            video_.ToggleFullscreen();
            return;
        }
    }
    if (swallowed_[code]) {  // a host key's repeats and release
        if (!down) swallowed_[code] = false;
        return;
    }
    if (replaying) return;
    const auto pc = PcKey(code);
    if (!pc) return;
    if (pc->extended) typed_.push_back(0xE0);
    typed_.push_back(down ? pc->make : static_cast<std::uint8_t>(pc->make | 0x80));
    if (stats_ && down && !key.repeat) {
        // SDL stamps events in milliseconds of its own clock.
        const Uint32 age = SDL_GetTicks() - key.timestamp;
        stats_->KeyDown(WallNowNs() - static_cast<std::int64_t>(age) * 1'000'000);
    }
}

bool Events::TakeCaptureToggle() {
    const bool toggled = captureToggled_;
    captureToggled_ = false;
    return toggled;
}

bool Events::TakeShotRequest() {
    const bool wanted = shotWanted_;
    shotWanted_ = false;
    return wanted;
}

void Events::HandOver(std::vector<std::uint8_t>& scanCodes, std::uint64_t retrace) {
    scanCodes.insert(scanCodes.end(), typed_.begin(), typed_.end());
    typed_.clear();
    if (stats_) stats_->HandedOver(retrace);
}

}  // namespace host
