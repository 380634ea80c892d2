// Gamepads against the window device on SDL's dummy drivers, in this process:
// SDL's virtual joystick stands in for one, and the scan codes the game would
// get are checked exactly.
#include "host/sdl/gamepad.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/sdl/window_device.h"
#include "pc/clock.h"
#include "tests/support/run.h"
#include "tests/support/window_run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class PadHostTest : public ::testing::Test {
public:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The dummy window never has the focus SDL otherwise wants for pad events.
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        options_.presentation.mute = true;
        int status = -1;
        // SDL reads the driver variables as it starts, so they have to be set before the host is
        // made.
        host_ = soruk_test::MakeWindowRun(options_, status);
        ASSERT_TRUE(host_);
        // Mode 0x13 is 320 by 200 in 256 colours, hence the 64000 bytes of vram_ and the 256 * 3
        // of dac_.
        host_->Mode(0x13);
        // Needs the host first: a virtual joystick can be attached only while SDL's joystick
        // subsystem runs.
        Attach();
        Retrace(1);  // the pad arrives
    }
    void TearDown() override {
        // The null checks cover a SetUp that stopped early and a pad already detached. The pad is
        // closed before the host shuts down, while its subsystem is still up.
        if (pad_) SDL_JoystickClose(pad_);
        if (host_) host_->Shutdown(0);
        host_.reset();
        ::unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }

    void Attach() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
        desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
        desc.name = "test pad";
        index_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index_, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(index_);
        ASSERT_TRUE(pad_) << SDL_GetError();
    }
    void Detach() {
        SDL_JoystickClose(pad_);
        pad_ = nullptr;
        ASSERT_EQ(SDL_JoystickDetachVirtual(index_), 0) << SDL_GetError();
    }
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(pad_, b, down ? 1 : 0); }
    void Announce(host::Announcement::Kind kind) {
        host::Announcement news;
        news.kind = kind;
        news.entry = {1, 1200, {}};
        news.rank = 1;
        host_->Event(news);
    }
    // What pressing and letting go of a button gives on a picture that waits in getch.
    Bytes Tap(SDL_GameControllerButton b) {
        Button(b, true);
        Bytes codes = Retrace(false);
        Button(b, false);
        const Bytes up = Retrace(false);
        codes.insert(codes.end(), up.begin(), up.end());
        return codes;
    }
    void Axis(SDL_GameControllerAxis a, int value) { SDL_JoystickSetVirtualAxis(pad_, a, static_cast<Sint16>(value)); }

    // The poll at a retrace start: in play (the game's own keyboard handler)
    // or on a picture that waits in getch.
    Bytes Retrace(bool inPlay = true) {
        ++retrace_;
        Bytes codes;
        const host::Moment m{retrace_, pc::RetraceStartNs(retrace_), true, !inPlay, inPlay};
        EXPECT_EQ(host_->Poll(m, {vram_, dac_, 0x13}, codes), host::kRunOn);
        return codes;
    }

    std::uint8_t vram_[64000] = {};
    std::uint8_t dac_[768] = {};
    host::Options options_;
    std::unique_ptr<host::Host> host_;
    SDL_Joystick* pad_ = nullptr;
    int index_ = -1;
    std::uint64_t retrace_ = 0;
};

TEST_F(PadHostTest, ButtonsAndTheStickPressTheGamesKeys) {
    struct Step {
        const char* what;
        std::function<void(PadHostTest&)> act;
        Bytes codes;
    };
    // The steps share one pad, so each builds on what the earlier ones left held. For the left
    // arrow the D-pad makes 1 holder and the stick 2; the D-pad's release leaves 1, and the
    // stick's return sends E0 CB. The values 7000 and 20000 fall on either side of the edge for a
    // dead zone of 22 to 61 percent.
    const std::vector<Step> steps = {
        {"south shoots", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_A, true); }, {0x39}},
        {"and lets go", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_A, false); }, {0xB9}},
        {"d-pad left", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); }, {0xE0, 0x4B}},
        {"the stick left too: still one key", [](PadHostTest& t) { t.Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000); }, {}},
        {"d-pad let go, the stick holds", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); }, {}},
        {"the stick back: up", [](PadHostTest& t) { t.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }, {0xE0, 0xCB}},
        {"inside the dead zone: nothing", [](PadHostTest& t) { t.Axis(SDL_CONTROLLER_AXIS_LEFTX, 7000); }, {}},
        {"past it: right", [](PadHostTest& t) { t.Axis(SDL_CONTROLLER_AXIS_LEFTX, 20000); }, {0xE0, 0x4D}},
        {"straight to the left",
         [](PadHostTest& t) { t.Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000); },
         {0xE0, 0x4B, 0xE0, 0xCD}},
        {"centred", [](PadHostTest& t) { t.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }, {0xE0, 0xCB}},
        {"back is Esc", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_BACK, true); }, {0x01}},
        {"", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_BACK, false); }, {0x81}},
        {"start is Enter", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_START, true); }, {0x1C}},
        {"", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_START, false); }, {0x9C}},
        {"north does nothing in play", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_Y, true); }, {}},
        {"", [](PadHostTest& t) { t.Button(SDL_CONTROLLER_BUTTON_Y, false); }, {}},
    };
    for (const Step& s : steps) {
        s.act(*this);
        EXPECT_EQ(Retrace(), s.codes) << s.what;
    }
    // On a picture that waits for a key, any button goes on.
    Button(SDL_CONTROLLER_BUTTON_X, true);
    // The hand-over adds Enter's make and break together, so the button's release has nothing left
    // to send.
    EXPECT_EQ(Retrace(false), (Bytes{0x1C, 0x9C}));
    Button(SDL_CONTROLLER_BUTTON_X, false);
    EXPECT_EQ(Retrace(false), Bytes{});
}

TEST_F(PadHostTest, TheKeyboardAndThePadHoldTheSameKeyTogether) {
    const auto key = [](SDL_Scancode code, bool down) {
        // Zeroed, so repeat is 0 and the event counts as a fresh press or release, not as
        // typematic.
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    key(SDL_SCANCODE_LEFT, true);
    EXPECT_EQ(Retrace(), (Bytes{0xE0, 0x4B}));
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(Retrace(), Bytes{});  // down already
    Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_EQ(Retrace(), Bytes{});  // the keyboard still holds it
    key(SDL_SCANCODE_LEFT, false);
    EXPECT_EQ(Retrace(), (Bytes{0xE0, 0xCB}));
}

TEST_F(PadHostTest, APadPulledOutLetsGoAndAnotherPluggedInPlays) {
    Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(Retrace(), (Bytes{0xE0, 0x4D}));
    Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Retrace(), Bytes{0x39});
    Detach();
    const Bytes released = Retrace();
    // Two bytes for the right arrow and one for space. Their order follows the numbering of the
    // pad inputs, which the checks below leave open.
    EXPECT_EQ(released.size(), 3u);
    const Bytes rightUp = {0xE0, 0xCD};
    EXPECT_NE(std::search(released.begin(), released.end(), rightUp.begin(), rightUp.end()), released.end());
    EXPECT_NE(std::find(released.begin(), released.end(), 0xB9), released.end());
    Attach();
    EXPECT_EQ(Retrace(), Bytes{});  // a new pad presses nothing by arriving
    Button(SDL_CONTROLLER_BUTTON_A, true);
    // Shows that the first pad left no holder behind: with the count still at 1, this press would
    // make it 2 and send nothing.
    EXPECT_EQ(Retrace(), Bytes{0x39});
}

// A button bound to pause (Guide unless the settings say otherwise; here
// north, as Guide's release is held back by SDL when it comes quickly)
// pauses and goes on, as the Pause key does; no other button turns it.
class PadDeviceTest : public PadHostTest {
public:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
        options_.presentation.mute = true;
        options_.window.rememberWindow = false;
        options_.window.pauseUnfocused = false;  // the buttons alone
        options_.window.bindings.pad[static_cast<int>(host::PadInput::North)] = {host::Binding::Kind::Pause, {}};
        options_.window.bindings.pad[static_cast<int>(host::PadInput::West)] = {host::Binding::Kind::Shot, {}};
        options_.window.bindings.pad[static_cast<int>(host::PadInput::LeftShoulder)] = {host::Binding::Kind::Fast, {}};
        std::string error;
        device_ = host::MakeWindowDevice(options_.window, options_.presentation, error);
        ASSERT_TRUE(device_) << error;
        device_->Mode(0x13);
        Attach();
        Paused();  // the pad arrives
    }
    void TearDown() override {
        if (pad_) SDL_JoystickClose(pad_);
        pad_ = nullptr;
        if (device_) device_->Close();
        ::unsetenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS");
    }
    // What the device asks of the session at the next retrace: paused, a shot, fast.
    std::string Asked() {
        ++retrace_;
        Bytes codes;
        host::DeviceInput input(codes);
        device_->Poll({retrace_, pc::RetraceStartNs(retrace_), true, false, true}, {vram_, dac_, 0x13}, input);
        return std::string(input.paused ? "paused " : "") + (input.shot ? "shot " : "") + (input.fast ? "fast " : "") +
               (codes.empty() ? "" : "keys");
    }
    bool Paused() { return Asked().find("paused") != std::string::npos; }
    std::unique_ptr<host::Device> device_;
};

TEST_F(PadDeviceTest, AButtonBoundToPausePausesAndGoesOn) {
    const struct {
        SDL_GameControllerButton button;
        bool down, paused;
    } steps[] = {
        {SDL_CONTROLLER_BUTTON_A, true, false}, {SDL_CONTROLLER_BUTTON_A, false, false},
        {SDL_CONTROLLER_BUTTON_Y, true, true},  {SDL_CONTROLLER_BUTTON_Y, false, true},
        {SDL_CONTROLLER_BUTTON_A, true, true},  {SDL_CONTROLLER_BUTTON_A, false, true},
        {SDL_CONTROLLER_BUTTON_Y, true, false}, {SDL_CONTROLLER_BUTTON_Y, false, false},
    };
    for (const auto& s : steps) {
        Button(s.button, s.down);
        EXPECT_EQ(Paused(), s.paused) << SDL_GameControllerGetStringForButton(s.button) << (s.down ? " down" : " up");
    }
}

// The window's other actions on buttons: a shot once per press, fast while held.
TEST_F(PadDeviceTest, TheWindowsButtonsDoWhatItsKeysDo) {
    const struct {
        SDL_GameControllerButton button;
        bool down;
        const char* asked;
    } steps[] = {
        {SDL_CONTROLLER_BUTTON_X, true, "shot "},
        {SDL_CONTROLLER_BUTTON_X, false, ""},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true, "fast "},
        {SDL_CONTROLLER_BUTTON_A, true, "fast keys"},
        {SDL_CONTROLLER_BUTTON_A, false, "fast keys"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false, ""},
    };
    for (const auto& s : steps) {
        Button(s.button, s.down);
        EXPECT_EQ(Asked(), s.asked) << SDL_GameControllerGetStringForButton(s.button) << (s.down ? " down" : " up");
    }
}

using Kind = host::Announcement::Kind;
const Bytes kLetterA = {0x1E, 0x9E};            // the picker's first letter, typed at once
const Bytes kUpKey = {0xE0, 0x48, 0xE0, 0xC8};  // the D-pad's own key

// The letter picker is on from the game's NameEntry to its NameEntered,
// whatever the picture shows: the table in other colours still gets it, and
// a picture in the table's colours gets none unless the game says so.
TEST_F(PadHostTest, TheLetterPickerFollowsTheGamesNameEntry) {
    const auto table = [](int i) { return static_cast<std::uint8_t>(i % 320 < 100 ? 2 : i % 320 < 200 ? 4 : 6); };
    const struct {
        const char* what;
        std::function<std::uint8_t(int)> colour;
        std::vector<Kind> news;
        Bytes codes;
    } cases[] = {
        {"announced, drawn all in colour 9", [](int) { return std::uint8_t{9}; }, {Kind::NameEntry}, kLetterA},
        {"announced, drawn in many colours but the table's",
         [](int i) { return static_cast<std::uint8_t>(7 + i % 200); },
         {Kind::NameEntry},
         kLetterA},
        {"announced on a black picture", [](int) { return std::uint8_t{0}; }, {Kind::NameEntry}, kLetterA},
        {"the table's colours 2, 4 and 6, not announced", table, {}, kUpKey},
        {"the table's colours, the name entered", table, {Kind::NameEntry, Kind::NameEntered}, kUpKey},
        {"a level passed is no name entry", table, {Kind::LevelPassed}, kUpKey},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 64000; ++i) vram_[i] = c.colour(i);
        for (Kind kind : c.news) Announce(kind);
        EXPECT_EQ(Retrace(false), Bytes{}) << c.what;
        EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), c.codes) << c.what;
        Announce(Kind::NameEntered);  // the next case begins outside the table
        EXPECT_EQ(Retrace(false), Bytes{}) << c.what;
    }
}

// The letter picker, press by press: up and down step through the letters
// (wrapping past either end) and type the one at the cursor in place of the
// last, south and right take it, west steps back, Start ends the name. The
// first press of a letter picks the one last used; the table's thirteenth
// letter ends the name as it is typed, so it is typed only once taken.
TEST_F(PadHostTest, TheLetterPickerTypesWhatEachPressPicks) {
    constexpr int kStickUp = -1, kStickDown = -2;  // the stick pushed and let go, beside the buttons
    const auto press = [this](int input) {
        if (input >= 0) return Tap(static_cast<SDL_GameControllerButton>(input));
        Axis(SDL_CONTROLLER_AXIS_LEFTY, input == kStickUp ? -30000 : 30000);
        Bytes codes = Retrace(false);
        Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
        const Bytes up = Retrace(false);
        codes.insert(codes.end(), up.begin(), up.end());
        return codes;
    };
    const Bytes back = {0x0E, 0x8E}, a = {0x1E, 0x9E}, b = {0x30, 0xB0}, space = {0x39, 0xB9}, nine = {0x0A, 0x8A};
    const auto then = [](Bytes x, const Bytes& y) {
        x.insert(x.end(), y.begin(), y.end());
        return x;
    };
    const struct Press {
        const char* what;
        int input;
        Bytes codes;
    } first[] = {
        {"up picks the first letter", SDL_CONTROLLER_BUTTON_DPAD_UP, a},
        {"up again: the next in its place", SDL_CONTROLLER_BUTTON_DPAD_UP, then(back, b)},
        {"down: the one before", SDL_CONTROLLER_BUTTON_DPAD_DOWN, then(back, a)},
        {"down from the first: the last, a space", SDL_CONTROLLER_BUTTON_DPAD_DOWN, then(back, space)},
        {"down: 9", SDL_CONTROLLER_BUTTON_DPAD_DOWN, then(back, nine)},
        {"south takes it as it stands", SDL_CONTROLLER_BUTTON_A, {}},
        {"up picks the letter last used", SDL_CONTROLLER_BUTTON_DPAD_UP, nine},
        {"west takes back the letter picked", SDL_CONTROLLER_BUTTON_X, back},
        {"west again: the one taken", SDL_CONTROLLER_BUTTON_X, back},
        {"south with none picked types the last used", SDL_CONTROLLER_BUTTON_A, nine},
        {"right takes it too", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, nine},
        {"the stick up picks the letter last used", kStickUp, nine},
        {"the stick up again: the next, past the end to a space", kStickUp, then(back, space)},
        {"the stick down: the one before", kStickDown, then(back, nine)},
        {"west takes it back", SDL_CONTROLLER_BUTTON_X, back},
        {"start ends the name", SDL_CONTROLLER_BUTTON_START, {0x1C, 0x9C}},
    };
    Announce(Kind::NameEntry);
    for (const Press& p : first) EXPECT_EQ(press(p.input), p.codes) << p.what;
    Announce(Kind::NameEntered);

    // A new name begins at the first letter with nothing taken.
    Announce(Kind::NameEntry);
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_X), back) << "west with nothing taken";
    for (int i = 0; i < 11; ++i) EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_A), a) << "letter " << i + 1;
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), a) << "the twelfth is typed while picked";
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_A), Bytes{});
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), Bytes{}) << "the thirteenth is not";
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), Bytes{});
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_A), b) << "but once taken";
    Announce(Kind::NameEntered);
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), kUpKey) << "the name entered, up is up again";
}

// A name the game asks for during a replay is the script's to type: the pad
// picks nothing meanwhile, and once the script is over the player's pad
// begins the name from the first letter.
class PadReplayTest : public PadHostTest {
public:
    void SetUp() override {
        const std::string dir = soruk_test::TempDir();
        { std::ofstream(dir + "/in.script") << "wait 8\n"; }
        options_.session.input = dir + "/in.script";
        PadHostTest::SetUp();
    }
};

TEST_F(PadReplayTest, AReplayGetsNoLetterPicker) {
    Announce(Kind::NameEntry);
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), Bytes{});
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), Bytes{});
    while (retrace_ < 12) EXPECT_EQ(Retrace(false), Bytes{});
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), kLetterA);
    Announce(Kind::NameEntered);
    EXPECT_EQ(Tap(SDL_CONTROLLER_BUTTON_DPAD_UP), kUpKey);
}

}  // namespace
