// A gamepad with no hardware, for tests of the real game: SDL's virtual
// joystick, worked by a small script named in SORUK_TEST_PAD. Lines:
//   until getch | until play | wait N | attach | detach
//   press BUTTON | release BUTTON | axis AXIS VALUE
// BUTTON as the settings name them (south, start, dpad-left, ...); AXIS as
// SDL does (leftx, lefty, lefttrigger, ...), VALUE from -32768 to 32767.
// "wait N" counts retraces, and while the game is held (paused, the menu
// open) the hold's polls, so that a pad alone can work the menu.
// The script is a regular file within the input script's bounds.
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
    // What one Step does to the pad, carried out at its end: a pad plugged
    // and pulled within one retrace is never seen by the game, and SDL's cost
    // of each plug grows with the plugs before it.
    struct Plugs {
        bool keepOld = true;               // the pad attached before the Step stays
        bool fresh = false;                // a new pad is attached at the end
        std::vector<const Line*> settled;  // what the new pad is set to, in order
    };
    void Run(const Moment& moment, Plugs& plugs);
    void Set(const Line& line);
    void Attach();
    void Detach();

    std::vector<Line> lines_;
    std::size_t next_ = 0;
    long waiting_ = 0;
    bool waitStarted_ = false;
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace host
