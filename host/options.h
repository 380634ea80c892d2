// The command line and the settings file, split by who uses them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/bindings.h"

namespace host {

enum class SpeakerModel { Cone, Raw };

// How the picture and the speaker are given, in the window and in a capture alike.
struct Presentation {
    bool squarePixels = false;
    bool mute = false;
    int volume = 100;  // 0 to 100
    SpeakerModel speaker = SpeakerModel::Cone;
};

// What the session does with a run: its replay, recording, trace, capture and endings.
struct SessionOptions {
    std::string input;   // --input FILE
    std::string record;  // --record FILE
    std::string trace;   // --trace FILE (headless)
    std::uint64_t maxRetraces = 1000000;
    std::string capture;            // --capture FILE (headless): the game as a video
    std::string wav;                // --wav FILE (headless): its sound alone
    int captureScale = 3;           // --capture-scale N
    int captureEncoders = 0;        // --capture-encoders N; 0: as the cores and the memory allow
    std::uint64_t captureFrom = 0;  // --capture-from RETRACE: the capture begins there
    bool verify = false;            // --verify FILE: input is FILE, its checks must all hold
    std::string filesDir;           // where the game keeps its score file and each entry's replay; empty: here
    bool replays = true;            // each table entry's keys kept in filesDir/replays
    std::string shotsDir;           // --shots DIR: the window's screenshots; empty: here
    std::string videosDir;          // --videos DIR: its videos and clips; empty: here
    bool runAhead = true;           // --runahead: in play, each frame shown one retrace sooner
};

// How the picture is drawn in the window and the page: the game's pixels
// sharp, or as a CRT shows them (scanlines, a grille, a little glow) where
// the picture is large enough for that to be seen.
enum class Look { Sharp, Crt };

// What the window module gets: only its own settings.
struct WindowOptions {
    bool fullscreen = false;
    int scale = 0;    // 0: the default window, 960 x 720
    int display = 0;  // the monitor the window opens on
    bool stats = false;
    Bindings bindings;           // keys and gamepad buttons to the PC's keys
    bool pauseUnfocused = true;  // the game stands still while another window has the focus
    bool muteUnfocused = true;   // and is silent meanwhile
    bool notes = true;           // the host's short notes over the picture ("PAUSED" stays)
    bool rememberWindow = true;  // the window's place and size kept for the next start
    // Where the menu writes what the player changes (empty: nowhere).
    std::string settingsFile;
    Look look = Look::Sharp;
    // Presents wait for the display's refresh (tear-free on a fixed display)
    // instead of going out at the game's own 70.086 Hz (right for VRR).
    bool vsync = false;
    // Named on the command line, so not taken from where the window was last time.
    bool sizeNamed = false, displayNamed = false, fullscreenNamed = false;
};

struct Options {
    bool headless = false;
    Presentation presentation;
    SessionOptions session;
    WindowOptions window;
    std::string config;      // the settings file read (empty: none)
    bool userScores = true;  // the score file in the player's data directory; headless: here unless named
    bool scores = false;     // --scores: print the tables and end
    std::vector<int> watch;  // --watch LEVEL RANK: play that entry's replay in the window
};

// Exit statuses, the same from every host.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAssertion = 3;
inline constexpr int kExitScriptEnded = 4;
inline constexpr int kExitMaxRetraces = 5;
inline constexpr int kExitTraceLost = 6;      // headless: the trace could not be written
inline constexpr int kExitDiffers = 7;        // a replay's check found another game
inline constexpr int kExitCaptureFailed = 8;  // the video or sound could not be written

// The player's data directory for the game: $XDG_DATA_HOME/soruk, or
// HOME/.local/share/soruk when XDG_DATA_HOME is unset, empty or relative
// (which the base directory rules say to ignore). Empty when there is no
// home either.
std::string UserDataDirectory(const char* xdgDataHome, const char* home);

// The player's own folder of a kind ("PICTURES", "VIDEOS") as the desktop's
// user-dirs.dirs (its text in userDirs) names it, "$HOME/..." or absolute; else
// HOME/Pictures or HOME/Videos. Empty when there is no home either.
std::string UserMediaDirectory(const std::string& userDirs, const std::string& kind, const char* home);

// Parses argv over the settings file (for a window). Returns the options, or
// nothing with status set when the program must end now (help, version and
// --write-config: 0; a bad option or settings line: 2, message printed; a
// bad settings file's message also in settingsError when given).
std::optional<Options> ParseOptions(int argc, char** argv, int& status, std::string* settingsError = nullptr);

}  // namespace host
