// A gamepad with no hardware, for tests of the real game: SDL's virtual
// joystick, worked by a small script named in SORUK_TEST_PAD. Lines:
//   until getch | until play | wait N | attach | detach
//   press BUTTON | release BUTTON | axis AXIS VALUE
// BUTTON as the settings name them (south, start, dpad-left, ...); AXIS as
// SDL does (leftx, lefty, lefttrigger, ...), VALUE from -32768 to 32767.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

class VirtualPad {
public:
    VirtualPad() = default;
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;
    ~VirtualPad() { Detach(); }

    bool Load(const std::string& path, std::string& error);
    // At a retrace start, before events are pumped.
    void Step(const Moment& moment);

private:
    struct Line {
        std::string verb;
        std::string name;
        long value = 0;
    };
    void Attach();
    void Detach();

    std::vector<Line> lines_;
    std::size_t next_ = 0;
    long waiting_ = 0;
    bool waitStarted_ = false;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace host
