/*
 * Plays a script of pad actions through an SDL virtual joystick. Load checks the text and turns it
 * into lines; each Step then runs lines from where the last one stopped, until a condition or a
 * wait holds it back. Run works out which plugging remains at the end of the step, and Step
 * carries that out afterwards. Input for a pad already open is set at once, while input for a new
 * one is held until it is attached.
 */
#include "host/sdl/virtual_pad.h"

#include <sstream>
#include <string_view>

#include "host/bindings.h"
#include "host/files.h"
#include "host/replay/script.h"

namespace host {

// Appends to the script line by line and stops at the first bad one, with its number in error; the
// lines before it stay loaded.
bool VirtualPad::Load(const std::string& path, std::string& error) {
    const FileRead read = ReadRegularFile(path, kScriptBytes, kScriptLineBytes);
    if (read.status != FileRead::Status::Read) {
        error = Describe(path, read, "the test pad's script");
        return false;
    }
    std::string_view rest = read.text;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        // The last line may lack a newline; then the whole rest is consumed, which ends the loop.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        std::istringstream words(std::string(text.substr(0, text.find('#'))));
        Line line;
        // Blank and comment-only lines are dropped here but still counted, so the number in an
        // error matches the file.
        if (!(words >> line.verb)) continue;
        bool ok = true;
        if (line.verb == "until") {
            ok = static_cast<bool>(words >> line.name) && (line.name == "getch" || line.name == "play");
        } else if (line.verb == "wait") {
            ok = static_cast<bool>(words >> line.value) && line.value >= 0;
        } else if (line.verb == "press" || line.verb == "release") {
            ok = static_cast<bool>(words >> line.name);
            const auto input = ok ? PadInputByName(line.name) : std::nullopt;
            // Inputs numbered from kPadButtons up are refused, as press and release can only set
            // buttons. The number is kept in value, so Set needs no second lookup.
            ok = input && static_cast<int>(*input) < kPadButtons;
            if (ok) line.value = static_cast<int>(*input);
        } else if (line.verb == "axis") {
            ok = static_cast<bool>(words >> line.name >> line.value) &&
                 SDL_GameControllerGetAxisFromString(line.name.c_str()) != SDL_CONTROLLER_AXIS_INVALID;
        } else {
            ok = line.verb == "attach" || line.verb == "detach";
        }
        if (!ok) {
            error = path + ":" + std::to_string(number) + ": bad line";
            return false;
        }
        lines_.push_back(line);
    }
    return true;
}

void VirtualPad::Attach() {
    if (joystick_) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    // One bit for each button, and likewise for each axis below, declares them all present.
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = "SORUK test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // If attaching or opening fails, joystick_ stays null and Set ignores the input that follows.
    if (index >= 0) joystick_ = SDL_JoystickOpen(index);
}

void VirtualPad::Detach() {
    if (!joystick_) return;
    // Read before closing, since the handle is no use afterwards. Detaching needs a device index,
    // which can shift as pads come and go, so the loop finds it by this id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
}

void VirtualPad::Step(const Moment& moment) {
    Plugs plugs;
    Run(moment, plugs);
    // The old pad must go first: Attach does nothing while one is open, so a detach and attach in
    // one step would otherwise keep the old pad.
    if (!plugs.keepOld) Detach();
    if (plugs.fresh) {
        Attach();
        for (const Line* line : plugs.settled) Set(*line);
    }
}

void VirtualPad::Run(const Moment& moment, Plugs& plugs) {
    // Whether a pad would be there at this point of the script, though the plugging itself waits
    // until Run is over.
    const auto plugged = [&] { return plugs.fresh || (plugs.keepOld && joystick_); };
    while (next_ < lines_.size()) {
        const Line& line = lines_[next_];
        if (line.verb == "until") {
            // Returns without moving next_, so the same condition is tested again at the next
            // Step.
            if (line.name == "getch" ? !moment.waitingForKey : !moment.gameKeyboard) return;
        } else if (line.verb == "wait") {
            // The count is loaded once, not at every return to this line. With "wait 2" two steps
            // end here and the third goes on; "wait 0" does not stop at all.
            if (!waitStarted_) waiting_ = line.value, waitStarted_ = true;
            if (waiting_ > 0) {
                --waiting_;
                return;
            }
            waitStarted_ = false;
        } else if (line.verb == "attach") {
            if (!plugged()) {
                plugs.fresh = true;
                plugs.settled.clear();
            }
        } else if (line.verb == "detach") {
            // Detaching a pad that was only due to be attached in this step cancels it, so it
            // never reaches SDL.
            if (plugs.fresh)
                plugs.fresh = false;
            else
                plugs.keepOld = false;
            plugs.settled.clear();
        } else if (plugs.fresh) {
            // The new pad does not exist yet; the pointer stays good because lines_ does not
            // change during a step.
            plugs.settled.push_back(&line);
        } else if (plugged()) {
            Set(line);
        }
        ++next_;
    }
}

void VirtualPad::Set(const Line& line) {
    if (!joystick_) return;
    if (line.verb == "press" || line.verb == "release") {
        SDL_JoystickSetVirtualButton(joystick_, static_cast<int>(line.value), line.verb == "press");
    } else if (line.verb == "axis") {
        // Clamped before narrowing: 40000 becomes 32767, where a bare cast to 16 bits would turn
        // it negative.
        const long v = line.value < -32768 ? -32768 : line.value > 32767 ? 32767 : line.value;
        SDL_JoystickSetVirtualAxis(joystick_, SDL_GameControllerGetAxisFromString(line.name.c_str()),
                                   static_cast<Sint16>(v));
    }
}

}  // namespace host
