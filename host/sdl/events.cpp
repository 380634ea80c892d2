/*
 * Sorts the window's events between the host, the menu and the game. Pump drains SDL's queue: keys
 * and pad input meant for the game gather as scan code bytes in typed_ until HandOver passes them
 * on at a retrace, while the host's actions become state or requests that the Take methods read
 * and clear. A key press is offered first to an open menu, then to the host's own keys, and last
 * to the game's bindings. swallowed_ remembers which presses were kept from the game, so that
 * their repeats and releases are kept from it too.
 */
#include "host/sdl/events.h"

#include "host/pacing.h"
#include "host/sdl/keymap.h"
#include "host/sdl/menu.h"
#include "host/sdl/stats.h"
#include "host/sdl/video.h"

namespace host {

void Events::Pump(bool replaying) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quit_ = true;
                // Closing the window overrides an Esc that ended a watched replay earlier, so
                // WatchEnded no longer holds.
                watchEnded_ = false;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true, watchEnded_ = false;
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focused_ = false;
                    fast_ = false;  // Tab's release goes to the other window
                }
                // Anything that may have spoilt or resized what the window shows.
                if (event.window.event != SDL_WINDOWEVENT_MOVED && event.window.event != SDL_WINDOWEVENT_ENTER &&
                    event.window.event != SDL_WINDOWEVENT_LEAVE)
                    video_.Spoilt();
                break;
            case SDL_RENDER_DEVICE_RESET:
            case SDL_RENDER_TARGETS_RESET:
                // Every texture is gone; the next picture makes them anew.
                video_.TexturesLost();
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                OnKey(event.key, replaying);
                break;
            case SDL_MOUSEMOTION:
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEWHEEL:
                OnMouse(event);
                break;
            case SDL_CONTROLLERDEVICEADDED:
            case SDL_CONTROLLERDEVICEREMOVED:
            case SDL_CONTROLLERBUTTONDOWN:
            case SDL_CONTROLLERBUTTONUP:
            case SDL_CONTROLLERAXISMOTION:
                OnPad(event, replaying);
                break;
            default:
                break;
        }
    }
}

bool Events::MenuOpen() const {
    // There is no menu until SetMenu has been called.
    return menu_ && menu_->IsOpen();
}

void Events::OnMouse(const SDL_Event& event) {
    if (!MenuOpen()) return;
    if (event.type == SDL_MOUSEMOTION) menu_->Point(video_.MenuLineAt(event.motion.x, event.motion.y));
    if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
        menu_->Click(video_.MenuLineAt(event.button.x, event.button.y));
    // SDL reports a flipped wheel with its sign reversed, so it is turned back before the menu
    // sees it.
    if (event.type == SDL_MOUSEWHEEL)
        menu_->Wheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y);
}

// A key while the menu is open: true if the menu took it.
bool Events::OnMenuKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    // If the press came before the menu opened, the release must go on through OnKey to held_, or
    // the game would think the key still down.
    if (key.type != SDL_KEYDOWN) return false;  // a release: swallowed if the menu took its press
    if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) return false;
    // The shot still saves the game's picture, unless the menu waits for a key to bind.
    const auto action = bindings_.HostActionOf(HostKeyName(code));
    if (action == HostAction::Shot && !menu_->Listening()) return false;
    // Marked before the menu acts, so that the release is kept from the game even if this press
    // closes the menu.
    swallowed_[code] = true;
    // The key that started the listening may still be held, and its repeats must not be taken as
    // the key to bind.
    if (key.repeat && menu_->Listening()) return true;
    // With the menu open the request is set, not flipped as in Host. While the menu listens, this
    // key falls through and can be bound like another.
    if (action == HostAction::Menu && !menu_->Listening()) {
        if (!key.repeat) menuToggled_ = true;
        return true;
    }
    if (menu_->Listening()) {
        // Esc leaves the listening, so it cannot itself be bound here.
        if (code == SDL_SCANCODE_ESCAPE) {
            menu_->Key(MenuKey::Back);
        } else {
            menu_->PressedKey(PcKey(code), HostKeyName(code));
        }
        return true;
    }
    switch (code) {
        case SDL_SCANCODE_UP:
        case SDL_SCANCODE_KP_8:
            menu_->Key(MenuKey::Up);
            break;
        case SDL_SCANCODE_DOWN:
        case SDL_SCANCODE_KP_2:
            menu_->Key(MenuKey::Down);
            break;
        case SDL_SCANCODE_LEFT:
        case SDL_SCANCODE_KP_4:
            menu_->Key(MenuKey::Left);
            break;
        case SDL_SCANCODE_RIGHT:
        case SDL_SCANCODE_KP_6:
            menu_->Key(MenuKey::Right);
            break;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_SPACE:
            // Holding a key moves through the menu by its repeats, but Enter and Back act once per
            // press, so that a held key does not run through several choices or levels.
            if (!key.repeat) menu_->Key(MenuKey::Enter);
            break;
        case SDL_SCANCODE_ESCAPE:
        case SDL_SCANCODE_BACKSPACE:
            if (!key.repeat) menu_->Key(MenuKey::Back);
            break;
        default:
            break;
    }
    return true;
}

void Events::OnKey(const SDL_KeyboardEvent& key, bool replaying) {
    const SDL_Scancode code = key.keysym.scancode;
    // The scan code indexes swallowed_, so one outside the array must stop here.
    if (code < 0 || code >= SDL_NUM_SCANCODES) return;
    const bool down = key.type == SDL_KEYDOWN;
    if (MenuOpen() && OnMenuKey(key)) return;
    if (down && !key.repeat) {
        // A window's key (host.ACTION), unless the settings give it to the
        // game (key.tab = tab).
        const auto pc = PcKey(code);
        const auto action = bindings_.HostActionOf(HostKeyName(code));
        // A key the bindings name for the game is not taken as a host key and goes on towards the
        // game, even if it has a host action as well.
        if (action && !(pc && bindings_.Names(*pc))) {
            swallowed_[code] = true;
            Host(*action, key.timestamp);
            return;
        }
        // Comes after the host's keys, so an Esc bound to a host action does that instead of
        // ending the watch.
        if (code == SDL_SCANCODE_ESCAPE && watching_) {
            swallowed_[code] = true;
            quit_ = watchEnded_ = true;
            return;
        }
        if ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT)) {
            swallowed_[code] = true;
            video_.ToggleFullscreen();
            return;
        }
    }
    // Reached during a replay too, since the host's keys work there and their releases must still
    // clear the mark.
    if (swallowed_[code]) {  // a host key's repeats and release
        if (down) return;
        swallowed_[code] = false;
        const auto action = bindings_.HostActionOf(HostKeyName(code));
        if (action == HostAction::Fast) fast_ = false;
        // Held to be looked at, not tapped: the tables go with the key.
        constexpr Uint32 kTapMs = 400;
        // Pressed at 1000 ms, a release at 1250 leaves the tables up and one at 1600 takes them
        // down. A second tap has already hidden them in Host, so its release changes nothing.
        if (action == HostAction::Tables && tablesShown_ && key.timestamp - tablesSince_ >= kTapMs)
            tablesShown_ = false;
        return;
    }
    // Below this point keys belong to the game, and in a replay the script plays those.
    if (replaying) return;
    const auto at = PcKey(code);
    if (!at) return;
    const Binding bound = bindings_.ForKey(*at);
    if (bound.kind != Binding::Kind::Key) return;
    const KeyCode pc = bound.key;
    // A repeat sends the make code again, after 0xE0 for an extended key. It goes round held_,
    // because the key's state has not changed, and gets no time stamp.
    if (key.repeat) {  // the keyboard's own repeat, as the PC's typematic sends it
        if (pc.extended) typed_.push_back(0xE0);
        typed_.push_back(pc.make);
        return;
    }
    if (held_.Set(pc, down, typed_)) Stamp(key.timestamp);
}

void Events::OnPad(const SDL_Event& event, bool replaying) {
    if (replaying) {
        std::vector<std::uint8_t> ignored;  // plugging in and out still counts
        pads_.Handle(event, ignored);
        // Drops a press of "next" made during the replay, so that HandOver does not find it and
        // type Enter.
        pads_.TakeNext();
    } else if (pads_.Handle(event, typed_) > 0) {
        Stamp(event.common.timestamp);
    }
    // A pad's host buttons work in a replay too, as their keys do.
    for (int i = 0; i < kHostActions; ++i) {
        const auto action = static_cast<HostAction>(i);
        // Held state is what counts for this action, and FastHeld asks the pads for it; passing a
        // press to Host would set fast_, which only a key's release or the loss of focus clears.
        // The presses are taken and dropped after the loop.
        if (action == HostAction::Fast) continue;
        // Every press is passed on by itself, so two presses of a switch such as Pause cancel out.
        for (int n = pads_.TakePresses(action); n > 0; --n) Host(action, event.common.timestamp);
    }
    pads_.TakePresses(HostAction::Fast);
    for (const PadInput input : pads_.TakePressed()) {
        if (!MenuOpen()) break;
        if (menu_->Listening())
            menu_->PressedPad(input);
        else if (bindings_.ForPad(input).kind == Binding::Kind::Menu)
            menuToggled_ = true;
        else
            menu_->PadKey(input);
    }
}

// Menu, Pause, Tables and Video flip, so an even number of presses changes nothing. Shot and Clip
// only set a request, so several presses before it is taken give one picture or clip.
void Events::Host(HostAction action, Uint32 timestamp) {
    switch (action) {
        case HostAction::Menu:
            menuToggled_ = !menuToggled_;
            return;
        case HostAction::Pause:
            paused_ = !paused_;
            return;
        case HostAction::Fast:
            fast_ = true;
            return;
        case HostAction::Tables:
            tablesShown_ = !tablesShown_;
            // OnKey measures from this time, on the key's release, whether the press was a tap or
            // a hold.
            tablesSince_ = timestamp;
            return;
        case HostAction::Shot:
            shotWanted_ = true;
            return;
        case HostAction::Video:
            captureToggled_ = !captureToggled_;
            return;
        case HostAction::Clip:
            clipWanted_ = true;
            return;
    }
}

// Reading clears the request, so each one is acted on once; a second call before a new press gives
// false. The other Take methods here work alike.
bool Events::TakeMenuToggle() {
    const bool toggled = menuToggled_;
    menuToggled_ = false;
    return toggled;
}

void Events::Stamp(Uint32 timestamp) {
    if (!stats_) return;
    // SDL stamps events in milliseconds of its own clock.
    const Uint32 age = SDL_GetTicks() - timestamp;
    stats_->KeyDown(WallNowNs() - static_cast<std::int64_t>(age) * 1'000'000);
}

bool Events::TakeCaptureToggle() {
    const bool toggled = captureToggled_;
    captureToggled_ = false;
    return toggled;
}

bool Events::TakeClipRequest() {
    const bool wanted = clipWanted_;
    clipWanted_ = false;
    return wanted;
}

bool Events::TakeShotRequest() {
    const bool wanted = shotWanted_;
    shotWanted_ = false;
    return wanted;
}

// Adds to whatever scanCodes already holds. The "next" press is taken before the moment is looked
// at, so one made during play is used up and does not turn into Enter at a later prompt.
void Events::HandOver(std::vector<std::uint8_t>& scanCodes, const Moment& moment) {
    scanCodes.insert(scanCodes.end(), typed_.begin(), typed_.end());
    typed_.clear();
    // A button bound to "next" goes on wherever the game waits for a key,
    // as Enter; in play it does nothing.
    if (pads_.TakeNext() && moment.waitingForKey && !moment.gameKeyboard)
        scanCodes.insert(scanCodes.end(), {0x1C, 0x9C});
    // Told on every hand-over, even one without bytes, which retrace it belongs to.
    if (stats_) stats_->HandedOver(moment.retrace);
}

}  // namespace host
