// The window: keys, host keys, pacing, replay and record, the picture,
// the speaker. Runs in this process on SDL's dummy drivers (no display
// needed); the game in a real window under Xvfb is in sdl_window_test.cpp.
#include "tests/support/window_run.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "host/media/png.h"
#include "host/replay/keys.h"
#include "host/replay/script.h"
#include "host/sdl/keymap.h"
#include "host/sdl/overlay.h"
#include "host/sdl/stats.h"
#include "host/sdl/window_device.h"
#include "host/settings.h"
#include "pc/clock.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// The host on SDL's dummy drivers

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        home_ = fs::current_path();
        dir_ = soruk_test::TempDir();
        fs::current_path(dir_);  // screenshots land in the current directory
        // The window's place is kept per test, never in the tester's home.
        ::setenv("XDG_STATE_HOME", soruk_test::TempDir().c_str(), 1);
        for (int i = 0; i < 64000; ++i) vram_[i] = static_cast<std::uint8_t>((i % 320) / 40 + 1);
        for (int i = 0; i < 256; ++i) {
            dac_[i * 3] = static_cast<std::uint8_t>(i * 7 & 63);
            dac_[i * 3 + 1] = static_cast<std::uint8_t>(i * 13 & 63);
            dac_[i * 3 + 2] = static_cast<std::uint8_t>(i * 29 & 63);
        }
        options_.presentation.mute = true;
    }
    void TearDown() override {
        if (host_) host_->Shutdown(0);
        host_.reset();
        fs::current_path(home_);
    }

    void Start() {
        int status = -1;
        host_ = soruk_test::MakeWindowRun(options_, status);
        ASSERT_TRUE(host_);
        ASSERT_EQ(status, 0);
    }
    host::Screen Screen() const { return {vram_, dac_, 0x13}; }

    // The poll at the start of retrace k, and one while the program waits in getch.
    int Retrace(std::uint64_t k, Bytes& codes, bool gameKeyboard = true) {
        const host::Moment m{k, pc::RetraceStartNs(k), true, false, gameKeyboard};
        return host_->Poll(m, Screen(), codes);
    }
    Bytes Retrace(std::uint64_t k) {
        Bytes codes;
        EXPECT_EQ(Retrace(k, codes), host::kRunOn);
        return codes;
    }
    Bytes Getch(std::uint64_t k) {
        Bytes codes;
        const host::Moment m{k, pc::RetraceStartNs(k) + 1000, false, true, false};
        EXPECT_EQ(host_->Poll(m, Screen(), codes), host::kRunOn);
        return codes;
    }

    static void Key(SDL_Scancode key, bool down, bool repeat = false, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = key;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static SDL_Window* Window() {
        for (Uint32 id = 1; id < 256; ++id)
            if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
        return nullptr;
    }

    fs::path home_;
    std::string dir_;
    std::uint8_t vram_[64000];
    std::uint8_t dac_[768];
    host::Options options_;
    std::unique_ptr<host::Host> host_;
};

TEST_F(WindowTest, WindowIsTitledSizedAndShownOnlyInGraphicsMode) {
    struct Case {
        int scale;
        bool square;
        int width, height;
    } cases[] = {{0, false, 960, 720}, {2, false, 640, 480}, {2, true, 640, 400}, {1, true, 320, 200}};
    options_.window.rememberWindow = false;  // each case as its options say
    for (const Case& c : cases) {
        options_.window.scale = c.scale;
        options_.presentation.squarePixels = c.square;
        Start();
        SDL_Window* w = Window();
        ASSERT_TRUE(w);
        EXPECT_STREQ(SDL_GetWindowTitle(w), "SORUK");
        int width = 0, height = 0;
        SDL_GetWindowSize(w, &width, &height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
        EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
        host_->Mode(0x13);
        EXPECT_FALSE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
        host_->Mode(0x03);
        EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_HIDDEN);
        host_->Shutdown(0);
        host_.reset();
    }
}

TEST_F(WindowTest, AMonitorThatIsNotThereIsSaidAndTheFirstIsUsed) {
    options_.window.display = 5;
    testing::internal::CaptureStderr();
    Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("there is no display 5 (displays 0 to 0): the window opens on display 0"), std::string::npos)
        << err;
    ASSERT_TRUE(Window());
    EXPECT_EQ(SDL_GetWindowDisplayIndex(Window()), 0);
}

// The kept place is the player's file, and anyone's: whatever it says, the
// window opens whole on the dummy driver's one monitor (1024 x 768), at the
// largest whole scale that fits if it was larger, centred if its place is on
// no monitor, and as at a first start (with a word why) if it is no place.
TEST_F(WindowTest, AKeptPlaceIsFittedToTheMonitor) {
    constexpr int kCentred = -1;
    const struct Case {
        const char* kept;
        int x, y, width, height;
        bool said = false;  // refused, with a word on standard error
        int scale = 0;      // named on the command line
        bool square = false;
    } cases[] = {
        {"100 50 800 600 0 0", 100, 50, 800, 600},
        {"2147483647 2147483647 2147483647 2147483647 0 0", kCentred, kCentred, 960, 720},
        {"-2147483648 -2147483648 2147483647 2147483647 0 0", kCentred, kCentred, 960, 720},
        {"-2147483648 -2147483648 800 600 0 0", kCentred, kCentred, 800, 600},
        {"2147483647 0 800 600 0 0", kCentred, kCentred, 800, 600},
        {"0 2147483000 800 600 0 0", kCentred, kCentred, 800, 600},
        {"0 0 16384 16384 0 0", kCentred, kCentred, 960, 720},
        {"-7680 -7808 16384 16384 0 1", 0, 0, 960, 720},  // its middle on the monitor
        {"0 0 16384 16384 0 0", kCentred, kCentred, 960, 600, false, 0, true},
        {"100 50 1100 600 0 0", 64, 48, 960, 720},   // too wide alone
        {"-300 100 800 600 0 0", 0, 100, 800, 600},  // partly off, pulled in
        {"600 300 800 600 0 0", 224, 168, 800, 600},
        {"700 400 800 600 0 0", kCentred, kCentred, 800, 600},  // its middle off the monitor
        {"5000 5000 800 600 0 0", kCentred, kCentred, 800, 600},
        {"-5000 -5000 800 600 0 0", kCentred, kCentred, 800, 600},
        {"100 50 800 600 7 0", 100, 50, 800, 600},  // a display that is not there
        {"100 100 1 1 0 0", 100, 100, 64, 40},
        {"536805376 536805376 640 480 0 0", kCentred, kCentred, 640, 480},  // SDL's "anywhere"
        {"805240832 805240832 640 480 0 0", kCentred, kCentred, 640, 480},  // SDL's "centred"
        // The command line wins, even over a monitor too small for it.
        {"0 0 16384 16384 0 0", kCentred, kCentred, 640, 480, false, 2},
        {"100 50 800 600 0 0", 0, 0, 1280, 960, false, 4},
        // No place at all.
        {"10 10 -800 600 0 0", kCentred, kCentred, 960, 720, true},
        {"10 10 800 -600 0 0", kCentred, kCentred, 960, 720, true},
        {"10 10 0 600 0 0", kCentred, kCentred, 960, 720, true},
        {"10 10 800 0 0 0", kCentred, kCentred, 960, 720, true},
        {"2147483648 0 800 600 0 0", kCentred, kCentred, 960, 720, true},
        {"0 -2147483649 800 600 0 0", kCentred, kCentred, 960, 720, true},
        {"0 0 4294967296 600 0 0", kCentred, kCentred, 960, 720, true},
        {"0 0 800 4294967896 0 0", kCentred, kCentred, 960, 720, true},
        {"0 0 800 600 99999999999999999999 0", kCentred, kCentred, 960, 720, true},
        {"0 0 800 600 -1 0", kCentred, kCentred, 960, 720, true},
        {"0 0 800 600 0 2", kCentred, kCentred, 960, 720, true},
        {"0 0 800 600 0 0 and more", kCentred, kCentred, 960, 720, true},
        {"0 0 800 600", kCentred, kCentred, 960, 720, true},
    };
    const std::string file = std::string(std::getenv("XDG_STATE_HOME")) + "/soruk/window";
    fs::create_directories(fs::path(file).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kept) + (c.scale ? " --scale " + std::to_string(c.scale) : ""));
        std::ofstream(file) << "soruk-window 1 " << c.kept << "\n";
        options_.window.scale = c.scale;
        options_.window.sizeNamed = c.scale > 0;
        options_.presentation.squarePixels = c.square;
        testing::internal::CaptureStderr();
        Start();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("holds no window's place: the window opens as at a first start") != std::string::npos,
                  c.said)
            << err;
        SDL_Window* w = Window();
        ASSERT_TRUE(w);
        SDL_Rect monitor{}, at{};
        ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &monitor), 0);
        ASSERT_EQ(monitor.w, 1024);
        ASSERT_EQ(monitor.h, 768);
        SDL_GetWindowPosition(w, &at.x, &at.y);
        SDL_GetWindowSize(w, &at.w, &at.h);
        EXPECT_EQ(at.w, c.width);
        EXPECT_EQ(at.h, c.height);
        EXPECT_EQ(at.x, c.x == kCentred ? (monitor.w - c.width) / 2 : c.x);
        EXPECT_EQ(at.y, c.y == kCentred ? (monitor.h - c.height) / 2 : c.y);
        if (c.scale == 0) {
            SDL_Rect whole{};
            EXPECT_TRUE(SDL_IntersectRect(&at, &monitor, &whole) && SDL_RectEquals(&whole, &at));
        }
        host_->Shutdown(0);
        host_.reset();
    }
    // Not a file at all: said, never waited on.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(file + ": cannot read the window's place"), std::string::npos) << err;
    int width = 0, height = 0;
    SDL_GetWindowSize(Window(), &width, &height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 720);
}

TEST_F(WindowTest, KeysBecomeScanCodesAtRetraceStarts) {
    Start();
    host_->Mode(0x13);
    Key(SDL_SCANCODE_SPACE, true);
    Key(SDL_SCANCODE_LEFT, true);
    Key(SDL_SCANCODE_LEFT, true, true);  // the keyboard's repeat
    Key(SDL_SCANCODE_LEFT, false);
    Key(SDL_SCANCODE_SPACE, false);
    Key(SDL_SCANCODE_PRINTSCREEN, true);  // no PC code: nothing
    // A wait in getch pumps the window but hands over nothing...
    EXPECT_EQ(Getch(1), Bytes{});
    // ...the next retrace start has them all, in order.
    EXPECT_EQ(Retrace(2), (Bytes{0x39, 0xE0, 0x4B, 0xE0, 0x4B, 0xE0, 0xCB, 0xB9}));
    EXPECT_EQ(Retrace(3), Bytes{});
    Key(SDL_SCANCODE_KP_4, true);
    EXPECT_EQ(Retrace(4), Bytes{0x4B});
}

TEST_F(WindowTest, HostKeysNeverReachTheGame) {
    Start();
    host_->Mode(0x13);
    { std::ofstream("soruk-0001.png") << "someone's picture"; }
    Key(SDL_SCANCODE_F12, true);
    Key(SDL_SCANCODE_F12, true, true);
    Key(SDL_SCANCODE_F12, false);
    Key(SDL_SCANCODE_LALT, true);
    Key(SDL_SCANCODE_RETURN, true, false, KMOD_LALT);  // Alt+Enter: fullscreen
    Key(SDL_SCANCODE_RETURN, true, true, KMOD_LALT);
    Key(SDL_SCANCODE_RETURN, false, false, KMOD_LALT);
    Key(SDL_SCANCODE_LALT, false);
    EXPECT_EQ(Retrace(1), (Bytes{0x38, 0xB8}));  // only the Alt itself
    Key(SDL_SCANCODE_RETURN, true);              // Enter alone is the game's
    Key(SDL_SCANCODE_F12, true);
    EXPECT_EQ(Retrace(2), Bytes{0x1C});

    // Two screenshots beside the existing file, which is left alone.
    EXPECT_EQ(soruk_test::ReadFile("soruk-0001.png"), "someone's picture");
    const std::vector<std::uint8_t> want = host::ScreenRgb(Screen());
    for (const char* name : {"soruk-0002.png", "soruk-0003.png"}) {
        ASSERT_TRUE(fs::exists(name)) << name;
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        ASSERT_TRUE(png_image_begin_read_from_file(&image, name));
        image.format = PNG_FORMAT_RGB;
        std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
        ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
        EXPECT_EQ(image.width, 320u);
        EXPECT_EQ(image.height, 200u);
        EXPECT_EQ(rgb, want);
    }
    EXPECT_FALSE(fs::exists("soruk-0004.png"));
}

// The settings' key lines as the game gets them: a key bound to another
// presses that one, one bound to none presses nothing, and Tab, the host's
// fast key, is the game's own where the settings bind it.
TEST_F(WindowTest, KeysPressWhatTheSettingsBindThemTo) {
    std::string error;
    ASSERT_TRUE(host::ParseSettings("key.tab = tab\nkey.z = left\nkey.x = none\n", "my.conf", options_, error))
        << error;
    Start();
    host_->Mode(0x13);
    const struct {
        SDL_Scancode key;
        Bytes codes;
    } cases[] = {
        {SDL_SCANCODE_TAB, {0x0F, 0x8F}},
        {SDL_SCANCODE_Z, {0xE0, 0x4B, 0xE0, 0xCB}},
        {SDL_SCANCODE_X, {}},
        {SDL_SCANCODE_C, {0x2E, 0xAE}},
    };
    std::uint64_t k = 0;
    for (const auto& c : cases) {
        Key(c.key, true);
        Key(c.key, false);
        EXPECT_EQ(Retrace(++k), c.codes) << SDL_GetScancodeName(c.key);
    }
}

// The window's keys as the settings bind them: the shot on F11 saves, and
// F12 is then the game's own key; the pause on none leaves the Pause key to
// do nothing at all.
TEST_F(WindowTest, WindowKeysAreWhereTheSettingsPutThem) {
    std::string error;
    ASSERT_TRUE(host::ParseSettings("host.shot = f11\nhost.pause = none\n", "my.conf", options_, error)) << error;
    Start();
    host_->Mode(0x13);
    Key(SDL_SCANCODE_F11, true);
    Key(SDL_SCANCODE_F11, false);
    Key(SDL_SCANCODE_PAUSE, true);
    Key(SDL_SCANCODE_PAUSE, false);
    EXPECT_EQ(Retrace(1), Bytes{}) << "the game got F11 or paused";
    EXPECT_TRUE(fs::exists("soruk-0001.png"));
    Key(SDL_SCANCODE_F12, true);
    Key(SDL_SCANCODE_F12, false);
    EXPECT_EQ(Retrace(2), (Bytes{0x58, 0xD8}));
    EXPECT_FALSE(fs::exists("soruk-0002.png"));
}

// Paused, the game stands still but the player is still heard: a shot
// asked for while paused is saved then, and the pause ends when the player
// goes on or closes the window, once the shot is there. (Should the game
// not end when closed, the pause is ended after a while, and that is said.)
TEST_F(WindowTest, WhilePausedAShotIsSavedAndClosingEndsTheGame) {
    const struct {
        const char* then;
        bool close;
        int status;
    } cases[] = {{"goes on", false, host::kRunOn}, {"closes the window", true, host::kExitNormal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        fs::remove("soruk-0001.png");
        Start();
        host_->Mode(0x13);
        std::atomic<bool> returned{false}, stillPaused{false};
        std::thread player([&] {
            const auto wait = [](const std::function<bool()>& done) {
                for (int i = 0; i < 500 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return done();
            };
            wait([] { return fs::exists("soruk-0001.png"); });
            if (c.close) {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
                if (wait([&] { return returned.load(); })) return;
                stillPaused = true;
            }
            Key(SDL_SCANCODE_PAUSE, true);
            Key(SDL_SCANCODE_PAUSE, false);
        });
        Key(SDL_SCANCODE_PAUSE, true);
        Key(SDL_SCANCODE_PAUSE, false);
        Key(SDL_SCANCODE_F12, true);
        Key(SDL_SCANCODE_F12, false);
        Bytes codes;
        EXPECT_EQ(Retrace(1, codes), c.status);
        returned = true;
        player.join();
        EXPECT_FALSE(stillPaused) << "closed while paused, the game waited for the pause to end";
        EXPECT_TRUE(fs::exists("soruk-0001.png"));
        EXPECT_FALSE(fs::exists("soruk-0002.png"));
        EXPECT_EQ(codes, Bytes{});
        host_->Shutdown(0);
        host_.reset();
    }
}

TEST_F(WindowTest, ClosingTheWindowEndsAtOnceWithZero) {
    for (int how = 0; how < 2; ++how) {
        Start();
        host_->Mode(0x13);
        EXPECT_EQ(Retrace(1), Bytes{});
        SDL_Event e{};
        if (how == 0) {
            e.type = SDL_QUIT;  // what SDL makes of Ctrl+C too
        } else {
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            e.window.windowID = SDL_GetWindowID(Window());
        }
        SDL_PushEvent(&e);
        Bytes codes;
        EXPECT_EQ(Retrace(2, codes), host::kExitNormal) << how;
        host_->Shutdown(0);
        host_.reset();
    }
}

TEST_F(WindowTest, RetracesKeepTheirDistanceInWallTime) {
    // Lower bounds only: the host must wait for each retrace's deadline, and
    // after a stall must not race through the retraces it missed.
    Start();
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    const double period = double(pc::RetraceStartNs(1007)) / 1007 / 1e9;
    auto start = Clock::now();
    for (std::uint64_t k = 1; k <= 15; ++k) Retrace(k);
    EXPECT_GE(seconds(Clock::now() - start), 14 * period - 1e-4);

    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the process stalls
    Retrace(16);
    start = Clock::now();
    for (std::uint64_t k = 17; k <= 26; ++k) Retrace(k);
    // A period of slack: the work after retrace 16's wait may be slow on a
    // loaded machine, but racing would take no time at all.
    EXPECT_GE(seconds(Clock::now() - start), 9 * period);

    // A sleep of the program is a long deadline, not a skip.
    start = Clock::now();
    Bytes codes;
    const host::Moment later{27, pc::RetraceStartNs(26) + 200'000'000, true, false, false};
    host_->Poll(later, Screen(), codes);
    EXPECT_GE(seconds(Clock::now() - start), 0.2 - period);
}

TEST_F(WindowTest, ReplayIgnoresTheKeyboardUntilTheScriptEnds) {
    { std::ofstream("in.script") << "wait 2\ndown space\nwait 1\nup space\nshot a.png\n"; }
    options_.session.input = dir_ + "/in.script";
    Start();
    host_->Mode(0x13);
    Key(SDL_SCANCODE_A, true);
    EXPECT_EQ(Retrace(1), Bytes{});
    EXPECT_EQ(Retrace(2), Bytes{});
    EXPECT_EQ(Retrace(3), Bytes{0x39});
    Key(SDL_SCANCODE_B, true);
    EXPECT_EQ(Retrace(4), Bytes{0xB9});
    EXPECT_TRUE(fs::exists("a.png"));
    // The script is over: the player has the keyboard.
    Key(SDL_SCANCODE_C, true);
    EXPECT_EQ(Retrace(5), Bytes{0x2E});
}

TEST_F(WindowTest, BadInputScriptIsRefusedWithTwo) {
    { std::ofstream("bad.script") << "wait 1\nfly away\n"; }
    options_.session.input = dir_ + "/bad.script";
    int status = -1;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(soruk_test::MakeWindowRun(options_, status));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, host::kExitUsage);
    EXPECT_NE(err.find("bad.script:2"), std::string::npos) << err;
}

TEST_F(WindowTest, RecordedKeysReplayAtTheSameRetraces) {
    options_.session.record = dir_ + "/rec.script";
    { std::ofstream(options_.session.record) << "an older recording\n"; }
    Start();
    host_->Mode(0x13);
    // What the player does, retrace by retrace (the first poll is retrace 3).
    struct Play {
        std::uint64_t retrace;
        std::vector<std::pair<SDL_Scancode, bool>> keys;
    } play[] = {
        {3, {}},
        {5, {{SDL_SCANCODE_RIGHT, true}}},
        {6, {}},
        {9, {{SDL_SCANCODE_SPACE, true}, {SDL_SCANCODE_HOME, true}, {SDL_SCANCODE_RIGHT, false}}},
        {10, {{SDL_SCANCODE_SPACE, false}, {SDL_SCANCODE_HOME, false}}},
        {12, {{SDL_SCANCODE_ESCAPE, true}}},
    };
    std::vector<std::pair<std::uint64_t, Bytes>> live;  // what the game got
    std::uint64_t k = 3;
    for (const Play& p : play) {
        for (; k < p.retrace; ++k) Retrace(k);
        for (auto [key, down] : p.keys) Key(key, down);
        Bytes codes = Retrace(k++);
        if (!codes.empty()) live.emplace_back(p.retrace, codes);
    }
    host_->Shutdown(0);
    host_.reset();

    // The file is the recording, whole; Home has no script name and is left out.
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::LoadScript(options_.session.record, script, error)) << error;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator{}), 1);
    // Replayed from the same first poll point it gives the same codes at the same retraces.
    host::ScriptPlayer player(script);
    std::vector<std::pair<std::uint64_t, Bytes>> replayed;
    for (std::uint64_t r = 3; r <= 13; ++r) {
        Bytes codes;
        std::vector<std::string> shots;
        player.Step(host::Moment{r, pc::RetraceStartNs(r), true, false, true}, codes, shots);
        if (!codes.empty()) replayed.emplace_back(r, codes);
    }
    EXPECT_TRUE(player.Finished());
    using Log = std::vector<std::pair<std::uint64_t, Bytes>>;
    EXPECT_EQ(live,
              (Log{{5, {0xE0, 0x4D}}, {9, {0x39, 0xE0, 0x47, 0xE0, 0xCD}}, {10, {0xB9, 0xE0, 0xC7}}, {12, {0x01}}}));
    EXPECT_EQ(replayed, (Log{{5, {0xE0, 0x4D}}, {9, {0x39, 0xE0, 0xCD}}, {10, {0xB9}}, {12, {0x01}}}))
        << soruk_test::ReadFile(options_.session.record);
}

TEST_F(WindowTest, StatsAreReportedAtShutdown) {
    options_.window.stats = true;
    Start();
    host_->Mode(0x13);
    for (std::uint64_t k = 1; k <= 20; ++k) {
        if (k == 10) Key(SDL_SCANCODE_SPACE, true);
        Retrace(k);
        vram_[k] ^= 1;  // every frame a new picture
        host_->Show(Screen());
    }
    testing::internal::CaptureStderr();
    host_->Shutdown(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("20 frames presented"), std::string::npos) << err;
    EXPECT_NE(err.find("mean period "), std::string::npos) << err;
    EXPECT_NE(err.find("99th-percentile deviation"), std::string::npos) << err;
    EXPECT_NE(err.find("key-to-screen, from a key's event to the first frame that shows its effect: median"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("(1 keys)"), std::string::npos) << err;
}

TEST_F(WindowTest, APictureAlreadyShownIsNotDrawnAgain) {
    options_.window.stats = true;
    Start();
    host_->Mode(0x13);
    std::uint64_t k = 0;
    const auto show = [&] {
        Retrace(++k);
        host_->Show(Screen());
    };
    show();  // the first picture
    show();  // the same: nothing to do
    show();
    dac_[5] ^= 1;  // a palette change alone is a new picture
    show();
    show();
    vram_[64000 - 1] ^= 1;  // so is one pixel
    show();
    SDL_SetWindowSize(Window(), 700, 500);  // the window is resized: drawn anew
    show();
    show();
    testing::internal::CaptureStderr();
    host_->Shutdown(0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("4 frames presented, 4 unchanged frames not drawn again"), std::string::npos) << err;
}

// The picture in the window, read back from its surface.
class WindowPicture : public WindowTest {
protected:
    std::vector<std::uint32_t> ShowAt(int width, int height) {
        SDL_Window* w = Window();
        SDL_SetWindowSize(w, width, height);
        SDL_PumpEvents();
        Retrace(1);  // takes the resize
        host_->Show(Screen());
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
        // Drawn in software: straight into the window's surface.
        SDL_Surface* s = SDL_GetWindowSurface(w);
        EXPECT_FALSE(SDL_GetRenderer(w)) << "a renderer beside the window's surface";
        if (!s) return pixels;
        EXPECT_EQ(s->w, width);
        EXPECT_EQ(s->h, height);
        EXPECT_EQ(SDL_ConvertPixels(width, height, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                                    pixels.data(), width * 4),
                  0)
            << SDL_GetError();
        return pixels;
    }
};

TEST_F(WindowPicture, LetterboxedInBlackAtFourToThree) {
    Start();
    host_->Mode(0x13);
    // Wider than 4:3: bars left and right; the picture 800 x 600 in the middle.
    auto px = ShowAt(1000, 600);
    const auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y) * 1000 + x] & 0xFFFFFF; };
    const auto rgb = host::ScreenRgb(Screen());
    const auto source = [&](int sx, int sy) {
        const std::size_t i = (static_cast<std::size_t>(sy) * 320 + sx) * 3;
        return std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
    };
    for (int y = 0; y < 600; y += 37) {
        EXPECT_EQ(at(0, y), 0u);
        EXPECT_EQ(at(99, y), 0u);
        EXPECT_EQ(at(900, y), 0u);
        EXPECT_EQ(at(999, y), 0u);
    }
    // Inside, the middle of every source pixel shows its colour exactly.
    for (int sy = 0; sy < 200; sy += 7)
        for (int sx = 0; sx < 320; sx += 5)
            ASSERT_EQ(at(100 + sx * 5 / 2 + 1, sy * 3 + 1), source(sx, sy)) << sx << "," << sy;

    // Taller than 4:3: bars above and below.
    px = ShowAt(640, 600);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[static_cast<std::size_t>(59) * 640 + 320] & 0xFFFFFF, 0u);
    EXPECT_EQ(px[static_cast<std::size_t>(541) * 640 + 320] & 0xFFFFFF, 0u);
    EXPECT_NE(px[static_cast<std::size_t>(300) * 640 + 320] & 0xFFFFFF, 0u);
}

TEST_F(WindowPicture, EveryRowAndColumnGetsTheSameShare) {
    // Alternate black and white lines. 960 x 720 makes each source row 3.6
    // window rows: nearest sampling alone would give rows of 3 and 4, the
    // whole-factor-then-smooth scaling gives every row the same weight and
    // at most one blended row at each edge.
    for (int i = 0; i < 64000; ++i) vram_[i] = static_cast<std::uint8_t>(((i / 320) + (i % 320)) % 2 ? 15 : 0);
    dac_[15 * 3] = dac_[15 * 3 + 1] = dac_[15 * 3 + 2] = 63;
    dac_[0] = dac_[1] = dac_[2] = 0;
    Start();
    host_->Mode(0x13);
    const auto px = ShowAt(960, 720);
    // Column 1 of the window lies in source column 0, which starts black;
    // follow it down and weigh each white row with its blended edges.
    std::vector<double> v(720);
    int blended = 0;
    for (int y = 0; y < 720; ++y) {
        v[y] = double(px[static_cast<std::size_t>(y) * 960 + 1] & 0xFF) / 255.0;
        blended += v[y] > 0.02 && v[y] < 0.98;
    }
    for (int sy = 1; sy < 199; sy += 2) {
        const int from = static_cast<int>(std::floor(sy * 3.6)) - 1;
        const int to = static_cast<int>(std::ceil((sy + 1) * 3.6));
        double share = 0;
        for (int y = from; y <= to; ++y) share += v[y];
        EXPECT_NEAR(share, 3.6, 0.25) << "row " << sy;
    }
    EXPECT_LE(blended, 200);
    // Across a row, 960 / 320 is whole: no blending at all.
    for (int x = 0; x < 960; ++x)
        ASSERT_EQ(px[static_cast<std::size_t>(1) * 960 + x] & 0xFF, (x / 3) % 2 ? 255u : 0u) << x;
}

// ---------------------------------------------------------------------------
// The notes: what the session and the game tell the window, read back from
// its picture, a black one, as the window's font draws the words

class WindowNotes : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        std::fill(std::begin(vram_), std::end(vram_), std::uint8_t{0});
        std::fill(std::begin(dac_), std::end(dac_), std::uint8_t{0});
    }
    // The 960 x 720 window as it stands, without its alpha.
    static std::vector<std::uint32_t> Pixels() { return soruk_test::WindowPixels(Window()); }
    // The black picture with note (none if empty) in its corner.
    static std::vector<std::uint32_t> Noted(const std::string& note) {
        std::vector<std::uint32_t> pixels(960 * 720, 0xFF000000u);
        if (!note.empty()) {
            const host::TextImage text = host::RenderText(note);
            const host::OverlayPlace at = host::NotePlace(text, 960, 720);
            host::BlendText(text, at.scale, at.x, at.y, pixels.data(), 960, 960, 720);
        }
        for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }
};

// What the session says it saved: path, or why it could not be.
host::SavedFile Saved(host::SavedFile::Kind kind, const std::string& path) {
    return {kind, path, true, ""};
}
host::SavedFile NotSaved(host::SavedFile::Kind kind, const std::string& path, const std::string& why) {
    return {kind, path, false, why};
}

// The device alone, told what the session saved or the game did: a note
// names the file as the session named it, or says that it was not saved.
TEST_F(WindowNotes, SayWhatWasSavedAndWhatTheGameTurned) {
    using File = host::SavedFile::Kind;
    using Kind = host::Announcement::Kind;
    // The player's home is "~": the note says where the file is, in the room a note has.
    const std::string home = std::getenv("HOME");
    const auto Upper = [](std::string text) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return text;
    };
    const struct {
        std::vector<host::SavedFile> saved;
        std::vector<Kind> news;
        std::string note;
    } cases[] = {
        {{Saved(File::Shot, "soruk-0007.png")}, {}, "SAVED SORUK-0007.PNG"},
        {{Saved(File::Shot, home + "/Pictures/SORUK/soruk-0001.png")}, {}, "SAVED ~/PICTURES/SORUK/SORUK-0001.PNG"},
        {{Saved(File::ClipStarted, home + "/Videos/SORUK/soruk-clip-0001.mp4")},
         {},
         "CLIP ~/VIDEOS/SORUK/SORUK-CLIP-0001.MP4"},
        {{Saved(File::Shot, home + "er/soruk-0001.png")}, {}, "SAVED " + Upper(home) + "ER/SORUK-0001.PNG"},
        {{NotSaved(File::Shot, "soruk-0001.png", "no room")}, {}, "SHOT NOT SAVED"},
        {{Saved(File::VideoStarted, "soruk-0002.mp4")}, {}, "VIDEO SORUK-0002.MP4"},
        {{NotSaved(File::VideoStarted, "", "no name is free")}, {}, "VIDEO NOT SAVED"},
        {{Saved(File::VideoStarted, "soruk-0002.mp4"), Saved(File::Video, "soruk-0002.mp4")},
         {},
         "SAVED SORUK-0002.MP4"},
        {{Saved(File::ClipStarted, "soruk-clip-0003.mp4")}, {}, "CLIP SORUK-CLIP-0003.MP4"},
        {{NotSaved(File::ClipStarted, "", "no video encoder")}, {}, "CLIP NOT SAVED"},
        {{Saved(File::ClipStarted, "soruk-clip-0003.mp4"), Saved(File::Clip, "soruk-clip-0003.mp4")},
         {},
         "SAVED SORUK-CLIP-0003.MP4"},
        {{Saved(File::ClipStarted, "soruk-clip-0003.mp4"),
          NotSaved(File::Clip, "soruk-clip-0003.mp4", "the disk is full")},
         {},
         "CLIP NOT SAVED"},
        {{Saved(File::Recording, "/tmp/games/rec.script")}, {}, "SAVED /TMP/GAMES/REC.SCRIPT"},
        {{NotSaved(File::Recording, "rec.script", "read-only")}, {}, "RECORDING NOT SAVED"},
        {{Saved(File::Replay, "replays/1-1200.script"), Saved(File::ReplayRemoved, "replays/1-900.script")}, {}, ""},
        {{}, {Kind::SoundOff}, "SOUND OFF"},
        {{}, {Kind::SoundOff, Kind::SoundOn}, "SOUND ON"},
        // A level's word and an entry's table are window_tables_test.cpp's; the rest is not told.
        {{}, {Kind::NameEntry, Kind::NameEntered, Kind::Dropped, Kind::TableReading, Kind::TableRead}, ""},
    };
    options_.window.rememberWindow = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        std::string error;
        auto device = host::MakeWindowDevice(options_.window, options_.presentation, error);
        ASSERT_TRUE(device) << error;
        device->Mode(0x13);
        for (const host::SavedFile& file : c.saved) device->Saved(file);
        for (Kind kind : c.news) {
            host::Announcement news;
            news.kind = kind;
            device->Announced(news);
        }
        device->Show(Screen(), 1);
        EXPECT_TRUE(Pixels() == Noted(c.note));
        device->Close();
        // Every letter of a note is drawn: a path's "~" as much as its name.
        for (const char ch : c.note) EXPECT_TRUE(ch == ' ' || host::overlay_detail::Find(ch) != nullptr) << ch;
    }
}

TEST_F(WindowNotes, NoneWhenThePlayerAskedForNone) {
    options_.window.notes = false;
    std::string error;
    auto device = host::MakeWindowDevice(options_.window, options_.presentation, error);
    ASSERT_TRUE(device) << error;
    device->Mode(0x13);
    device->Saved(Saved(host::SavedFile::Kind::Shot, "soruk-0001.png"));
    device->Show(Screen(), 1);
    EXPECT_TRUE(Pixels() == Noted(""));
}

// The holds as the device reports them poll by poll: Pause turns the pause
// on and off, Tab hurries only while it is held and never while paused, a
// focus lost lets go of Tab (its release goes to the other window), and keys
// typed while paused wait for the first retrace after it. FAST shows while
// it hurries, if notes are wanted.
TEST_F(WindowNotes, PauseAndFastFollowTheKeys) {
    enum class Do { Down, Up, FocusLost, FocusGained };
    struct Event {
        Do what;
        SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
    };
    const struct Step {
        std::vector<Event> events;
        bool holding;  // the session holds the game and polls for the player's requests only
        bool paused, fast;
        Bytes codes;
    } steps[] = {
        {{{Do::Down, SDL_SCANCODE_TAB}}, false, false, true, {}},
        {{{Do::Down, SDL_SCANCODE_PAUSE}, {Do::Up, SDL_SCANCODE_PAUSE}, {Do::Down, SDL_SCANCODE_A}},
         false,
         true,
         false,
         {}},
        {{}, true, true, false, {}},
        {{{Do::Down, SDL_SCANCODE_PAUSE}, {Do::Up, SDL_SCANCODE_PAUSE}}, true, false, true, {}},
        {{}, false, false, true, {0x1E}},
        {{{Do::Up, SDL_SCANCODE_TAB}}, false, false, false, {}},
        {{{Do::Down, SDL_SCANCODE_TAB}, {Do::FocusLost}}, false, false, false, {}},
        {{{Do::FocusGained}, {Do::Up, SDL_SCANCODE_A}}, false, false, false, {0x9E}},
    };
    options_.window.rememberWindow = false;
    options_.window.pauseUnfocused = options_.window.muteUnfocused = false;  // the focus alone
    for (const bool notes : {true, false}) {
        SCOPED_TRACE(notes ? "notes" : "no notes");
        options_.window.notes = notes;
        std::string error;
        auto device = host::MakeWindowDevice(options_.window, options_.presentation, error);
        ASSERT_TRUE(device) << error;
        device->Mode(0x13);
        std::uint64_t k = 1;
        for (const Step& step : steps) {
            SCOPED_TRACE("step " + std::to_string(&step - steps));
            for (const Event& e : step.events) {
                if (e.what == Do::Down || e.what == Do::Up) {
                    Key(e.key, e.what == Do::Down);
                    continue;
                }
                SDL_Event focus{};
                focus.type = SDL_WINDOWEVENT;
                focus.window.windowID = SDL_GetWindowID(Window());
                focus.window.event =
                    e.what == Do::FocusLost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
                ASSERT_EQ(SDL_PushEvent(&focus), 1);
            }
            Bytes codes;
            host::DeviceInput input(codes);
            input.holding = step.holding;
            if (!step.holding) ++k;
            device->Poll({k, pc::RetraceStartNs(k), true, false, true}, Screen(), input);
            EXPECT_EQ(input.paused, step.paused);
            EXPECT_EQ(input.fast, step.fast);
            EXPECT_EQ(codes, step.codes);
            if (step.paused) continue;  // no retrace passes to show a picture
            // Held fast, a picture is shown once a display's period has passed since the last.
            if (step.fast) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            device->Show(Screen(), k);
            EXPECT_TRUE(Pixels() == Noted(step.fast && notes ? "FAST" : ""));
        }
        device->Close();
    }
}
// Through the session: the player's F12 is noted with the name the session
// gave the shot (the first free one), a script's shot is not noted at all.
TEST_F(WindowNotes, ThePlayersShotIsNotedAScriptsIsNot) {
    { std::ofstream("soruk-0001.png") << "someone's picture"; }
    Start();
    host_->Mode(0x13);
    Key(SDL_SCANCODE_F12, true);
    Key(SDL_SCANCODE_F12, false);
    Retrace(1);
    ASSERT_TRUE(fs::exists("soruk-0002.png"));
    host_->Show(Screen());
    EXPECT_TRUE(Pixels() == Noted("SAVED SORUK-0002.PNG"));
    host_->Shutdown(0);
    host_.reset();

    { std::ofstream("in.script") << "shot a.png\nwait 2\n"; }
    options_.session.input = dir_ + "/in.script";
    Start();
    host_->Mode(0x13);
    Retrace(1);
    Retrace(2);
    ASSERT_TRUE(fs::exists("a.png"));
    host_->Show(Screen());
    EXPECT_TRUE(Pixels() == Noted(""));
}

// ---------------------------------------------------------------------------
// The speaker through SDL's disk audio driver

TEST_F(WindowTest, SpeakerSoundsTheTimersToneInTime) {
    const std::string raw = dir_ + "/speaker.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    options_.presentation.mute = false;
    options_.presentation.speaker = host::SpeakerModel::Raw;
    Start();
    // Silence for 20 retraces, 440 Hz for 35, silence for 20.
    for (std::uint64_t k = 1; k <= 75; ++k) {
        Retrace(k);
        if (k == 20) host_->Speaker(pc::RetraceStartNs(k), 2711);
        if (k == 55) host_->Speaker(pc::RetraceStartNs(k), 0);
    }
    host_->Shutdown(0);
    host_.reset();
    ::unsetenv("SDL_DISKAUDIOFILE");

    const std::string bytes = soruk_test::ReadFile(raw);
    std::vector<std::int16_t> s(bytes.size() / 2);
    std::memcpy(s.data(), bytes.data(), s.size() * 2);
    ASSERT_GT(s.size(), 48000u);
    // Where the tone starts and ends, and its pitch from its crossings. (The
    // disk driver takes its blocks a little faster than they play.)
    std::size_t first = s.size(), last = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::abs(s[i]) > 1000) first = std::min(first, i), last = i;
    ASSERT_LT(first, last);
    EXPECT_GT(first, 48000 * 20 * 14 / 1000 * 9 / 10);  // silent at first
    // The pitch from the middle of the tone, away from its switching on and off.
    std::size_t rises = 0, firstRise = 0, lastRise = 0;
    for (std::size_t i = first + (last - first) / 10; i <= last - (last - first) / 10; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!rises++) firstRise = i;
            lastRise = i;
        }
    const double seconds = double(last - first) / 48000;
    EXPECT_NEAR(seconds, 35 * 0.014268, 0.05);
    EXPECT_NEAR(double(rises - 1) * 48000 / double(lastRise - firstRise), 1193182.0 / 2711, 1.0);
}

// The speaker follows the holds: a tone that plays on is silent while the
// game is paused and while it hurries, and sounds again after each; while
// another window has the focus it is silent only if mute-unfocused says so.
TEST_F(WindowTest, SpeakerIsSilentWhilePausedFastAndUnfocusedIfSoSet) {
    enum { Down, Up, Lost, Gained };
    using Stretch = std::vector<std::pair<int, SDL_Scancode>>;  // what begins it
    const Stretch stretches[] = {
        {{Gained, {}}},
        {{Down, SDL_SCANCODE_PAUSE}, {Up, SDL_SCANCODE_PAUSE}},
        {{Down, SDL_SCANCODE_PAUSE}, {Up, SDL_SCANCODE_PAUSE}},
        {{Down, SDL_SCANCODE_TAB}},
        {{Up, SDL_SCANCODE_TAB}},
        {{Lost, {}}},
        {{Gained, {}}},
    };
    const struct {
        bool muteUnfocused;
        std::size_t tones;  // stretches of tone heard
    } cases[] = {{true, 4}, {false, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.muteUnfocused ? "mute-unfocused" : "not mute-unfocused");
        const std::string raw = dir_ + "/speaker.raw";
        fs::remove(raw);
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
        options_.presentation.mute = false;
        options_.presentation.speaker = host::SpeakerModel::Raw;
        options_.window.rememberWindow = false;
        options_.window.pauseUnfocused = false;
        options_.window.muteUnfocused = c.muteUnfocused;
        std::string error;
        auto device = host::MakeWindowDevice(options_.window, options_.presentation, error);
        ASSERT_TRUE(device) << error;
        device->Mode(0x13);
        device->Speaker(0, host::WallNowNs(), 2711);
        std::uint64_t k = 0;
        for (const Stretch& stretch : stretches) {
            for (const auto& [what, key] : stretch) {
                if (what == Down || what == Up) {
                    Key(key, what == Down);
                    continue;
                }
                SDL_Event focus{};
                focus.type = SDL_WINDOWEVENT;
                focus.window.windowID = SDL_GetWindowID(Window());
                focus.window.event = what == Lost ? SDL_WINDOWEVENT_FOCUS_LOST : SDL_WINDOWEVENT_FOCUS_GAINED;
                ASSERT_EQ(SDL_PushEvent(&focus), 1);
            }
            // A quarter of a second of polls.
            const std::int64_t until = host::WallNowNs() + 250'000'000;
            while (host::WallNowNs() < until) {
                Bytes codes;
                host::DeviceInput input(codes);
                ++k;
                device->Poll({k, pc::RetraceStartNs(k), true, false, true}, Screen(), input);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        device->Speaker(0, host::WallNowNs(), 0);
        device->Close();
        device.reset();
        ::unsetenv("SDL_DISKAUDIOFILE");

        const std::string bytes = soruk_test::ReadFile(raw);
        std::vector<std::int16_t> s(bytes.size() / 2);
        std::memcpy(s.data(), bytes.data(), s.size() * 2);
        // The stretches of tone, apart where a tenth of a second passes without a sound.
        std::vector<std::pair<std::size_t, std::size_t>> tones;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (std::abs(s[i]) <= 1000) continue;
            if (tones.empty() || i - tones.back().second > 4800)
                tones.emplace_back(i, i);
            else
                tones.back().second = i;
        }
        ASSERT_EQ(tones.size(), c.tones) << "played, paused, played, fast, played, unfocused, played";
        for (const auto& [from, to] : tones) EXPECT_GT(to - from, 4800u);
    }
}

TEST_F(WindowTest, MuteOpensNoAudioDevice) {
    const std::string raw = dir_ + "/never.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    options_.presentation.mute = true;
    Start();
    Retrace(1);
    host_->Speaker(pc::RetraceStartNs(1), 2711);
    Retrace(2);
    host_->Shutdown(0);
    ::unsetenv("SDL_DISKAUDIOFILE");
    EXPECT_FALSE(fs::exists(raw));
}

TEST_F(WindowTest, NoAudioDriverMeansNoSoundButTheGameGoesOn) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    options_.presentation.mute = false;
    testing::internal::CaptureStderr();
    Start();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no sound"), std::string::npos) << err;
    host_->Speaker(0, 2711);
    EXPECT_EQ(Retrace(1), Bytes{});
}

}  // namespace
