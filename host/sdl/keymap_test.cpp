// The key map: SDL's key positions as the PC's set-1 scan codes.
#include "host/sdl/keymap.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "host/replay/keys.h"

namespace {

// ---------------------------------------------------------------------------
// The key map

TEST(KeyMap, PositionsGiveTheirSetOneCodes) {
    // Several rows share a make code and differ only in the E0h flag, such as keypad 4 and left
    // (0x4B) or return and keypad enter (0x1C), so a map that dropped the flag would fail here.
    struct Case {
        SDL_Scancode key;
        std::uint8_t make;
        bool extended;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01, false},  {SDL_SCANCODE_EQUALS, 0x0D, false}, {SDL_SCANCODE_S, 0x1F, false},
        {SDL_SCANCODE_SPACE, 0x39, false},   {SDL_SCANCODE_KP_4, 0x4B, false},   {SDL_SCANCODE_KP_6, 0x4D, false},
        {SDL_SCANCODE_LEFT, 0x4B, true},     {SDL_SCANCODE_RIGHT, 0x4D, true},   {SDL_SCANCODE_UP, 0x48, true},
        {SDL_SCANCODE_DOWN, 0x50, true},     {SDL_SCANCODE_RETURN, 0x1C, false}, {SDL_SCANCODE_KP_ENTER, 0x1C, true},
        {SDL_SCANCODE_LCTRL, 0x1D, false},   {SDL_SCANCODE_RCTRL, 0x1D, true},   {SDL_SCANCODE_LALT, 0x38, false},
        {SDL_SCANCODE_RALT, 0x38, true},     {SDL_SCANCODE_SLASH, 0x35, false},  {SDL_SCANCODE_KP_DIVIDE, 0x35, true},
        {SDL_SCANCODE_INSERT, 0x52, true},   {SDL_SCANCODE_KP_0, 0x52, false},   {SDL_SCANCODE_DELETE, 0x53, true},
        {SDL_SCANCODE_HOME, 0x47, true},     {SDL_SCANCODE_END, 0x4F, true},     {SDL_SCANCODE_PAGEUP, 0x49, true},
        {SDL_SCANCODE_PAGEDOWN, 0x51, true}, {SDL_SCANCODE_F10, 0x44, false},    {SDL_SCANCODE_F11, 0x57, false},
        {SDL_SCANCODE_Z, 0x2C, false},       {SDL_SCANCODE_0, 0x0B, false},      {SDL_SCANCODE_BACKSPACE, 0x0E, false},
    };
    for (const Case& c : cases) {
        const auto code = host::PcKey(c.key);
        // Must be an ASSERT: it leaves the test before the lines below dereference an empty
        // optional.
        ASSERT_TRUE(code) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(code->make, c.make) << SDL_GetScancodeName(c.key);
        EXPECT_EQ(code->extended, c.extended) << SDL_GetScancodeName(c.key);
    }
    // The last entry lies one past SDL's highest scan code, so PcKey must turn down a value
    // outside the range as well as keys without a code.
    for (SDL_Scancode none : {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_F13, SDL_SCANCODE_PRINTSCREEN, SDL_SCANCODE_PAUSE,
                              SDL_SCANCODE_MUTE, static_cast<SDL_Scancode>(SDL_NUM_SCANCODES)})
        EXPECT_FALSE(host::PcKey(none)) << none;
}

// Checks the map from both ends: the listed script names must each be reached from some SDL
// position, and whatever PcKey returns must be a plain make code. The names are listed by hand, so
// a new one is covered only once added.
TEST(KeyMap, EveryScriptKeyCanBePlayedAndEveryCodeIsAMakeCode) {
    const char* names[] = {"esc", "1",   "9",     "0",     "minus",  "equals", "backspace", "tab",   "a",
                           "q",   "z",   "enter", "lctrl", "lshift", "rshift", "lalt",      "space", "period",
                           "f1",  "f10", "up",    "down",  "left",   "right",  "kp4",       "kp6"};
    for (const char* name : names) {
        const auto want = host::KeyByName(name);
        ASSERT_TRUE(want) << name;
        bool found = false;
        for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
            const auto code = host::PcKey(static_cast<SDL_Scancode>(s));
            // Both fields must match, or kp4 could pass on the strength of the left arrow, which
            // has the same make code.
            found = found || (code && code->make == want->make && code->extended == want->extended);
        }
        EXPECT_TRUE(found) << name;
    }
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (const auto code = host::PcKey(static_cast<SDL_Scancode>(s))) {
            // In set 1 a release is the make code with bit 7 set (0x1C down, 0x9C up), so a code
            // of 0x80 or more would read as a key going up.
            EXPECT_GT(code->make, 0);
            EXPECT_LT(code->make, 0x80);
        }
}

}  // namespace
