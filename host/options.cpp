// The command line, over the settings file.
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <iostream>

#include "host/settings.h"

#ifndef SORUK_VERSION
#define SORUK_VERSION "0"
#endif

namespace host {

std::string UserDataDirectory(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/soruk";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/soruk";
    return {};
}

namespace {

// Options that cannot go straight into Options: the speaker is a word to be turned into an enum,
// the settings file must be known before it is read, writing it is an action, and --verify sets
// two fields at once.
struct Extra {
    std::string speaker;
    std::string config;
    bool writeConfig = false;
    std::string verify;
};

// --verify FILE replays FILE as the input script and checks it as it goes.
void ApplyVerify(Options& o, const Extra& x) {
    // Without --verify, the input and verify fields stay as they were.
    if (x.verify.empty()) return;
    o.session.input = x.verify;
    o.session.verify = true;
}

// Binds each option to a field of o or x, so both must outlive the parse. An option that is not
// given leaves its field untouched; ParseOptions relies on this to lay the command line over the
// settings file.
void Describe(CLI::App& app, Options& o, Extra& x) {
    app.set_version_flag("--version", std::string("soruk ") + SORUK_VERSION);
    // The --no- form sets the same field to false, so the command line can turn off what the
    // settings file turned on.
    app.add_flag("--fullscreen,!--no-fullscreen", o.window.fullscreen,
                 "Start in desktop fullscreen (Alt+Enter toggles)");
    app.add_option("--display", o.window.display, "The monitor to open the window on, counted from 0")
        ->check(CLI::Range(0, 63));
    // A scale of 2 gives 640 x 480. The field's 0, for the default window, cannot be named here.
    app.add_option("--scale", o.window.scale, "Window of N x 320 by N x 240 pixels (default 960 x 720)")
        ->check(CLI::Range(1, 16));
    app.add_flag("--square-pixels,!--no-square-pixels", o.presentation.squarePixels,
                 "Show pixels square (320 x 200) instead of 4:3");
    app.add_flag("--mute,!--no-mute", o.presentation.mute, "No sound");
    app.add_option("--volume", o.presentation.volume, "Speaker volume, 0 to 100 (default 100)")
        ->check(CLI::Range(0, 100));
    app.add_option("--speaker", x.speaker, "Speaker sound: cone (a small speaker's response, default) or raw")
        ->check(CLI::IsMember({"cone", "raw"}));
    app.add_option("--record", o.session.record,
                   "Write the keys played as an input script, with checks of the game's state");
    app.add_option("--input", o.session.input, "Play the keys of an input script");
    // That it needs a script is checked after the parse, not declared here, because --verify can
    // supply the script too.
    auto* headless = app.add_flag("--headless", o.headless, "No window and no sound; needs --input");
    app.add_option("--trace", o.session.trace, "Headless: write one JSON line per frame")->needs(headless);
    app.add_option("--max-retraces", o.session.maxRetraces, "Headless: stop after N retraces (default 1000000)")
        ->needs(headless)
        ->check(CLI::Validator(
            [](const std::string& text) {
                // Works on the text before it becomes a number, and an empty answer means it is
                // accepted: 250 passes, while 0, 00, -1 and 1.5 are refused.
                const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
                return whole && text.find_first_not_of('0') != std::string::npos
                           ? std::string()
                           : std::string("must be a whole number of 1 or more");
            },
            "N", "at least 1"));
    app.add_option("--capture", o.session.capture, "Headless: write the game as a video (.mp4, .mkv or .webm)")
        ->needs(headless);
    app.add_option("--wav", o.session.wav, "Headless: write the game's sound as a WAV file")->needs(headless);
    app.add_option("--capture-scale", o.session.captureScale, "Video pixels per VGA pixel, each way (default 3)")
        ->check(CLI::Range(1, 8));
    app.add_option("--capture-from", o.session.captureFrom,
                   "Headless: the capture begins at this retrace since power-on (default: at the start)");
    app.add_option("--capture-encoders", o.session.captureEncoders,
                   "Video encoders at once (each about 50 MB; default: as the cores and memory allow, at most 3)")
        ->check(CLI::Range(1, 64));
    auto* verify =
        app.add_option("--verify", x.verify, "Headless: replay a recorded script as fast as possible and check it")
            ->needs(headless);
    // Both end up in session.input, so one would silently replace the other.
    verify->excludes(app.get_option("--input"));
    app.add_flag("--stats,!--no-stats", o.window.stats, "Print frame-pacing and key-to-screen figures at exit");
    app.add_option("--config", x.config, "Read the settings from FILE (default ~/.config/soruk/soruk.conf)");
    app.add_flag("--user-scores,!--no-user-scores", o.userScores,
                 "Keep the score file in $XDG_DATA_HOME/soruk (default ~/.local/share/soruk) instead of the "
                 "current directory");
    app.add_flag("--scores", o.scores, "Print every level's table of the ten best, with each entry's replay, and end");
    // Takes exactly two numbers, and the range applies to each: 3 1 is accepted, 3 11 is not.
    app.add_option("--watch", o.watch, "Play the replay of a table's entry in the window: LEVEL RANK")
        ->expected(2)
        ->check(CLI::Range(1, 10));
    auto* write = app.add_flag("--write-config", x.writeConfig, "Write the current settings to the settings file");
    // A headless run does not read the settings file, so writing from one would replace the
    // player's settings with defaults.
    write->excludes(headless);
}

}  // namespace

// Parses the same arguments twice: first into o and x, to learn whether the run is headless and
// which settings file it uses, then into merged and mx, which by then hold that file's values.
std::optional<Options> ParseOptions(int argc, char** argv, int& status, std::string* settingsError) {
    const char* about =
        "SORUK - an archery arcade game for the VGA.\n"
        "Left/Right move the archer, Space shoots, S turns the sound on and off, Esc quits.";
    // First the command line alone: it names the settings file, and help or a
    // bad option ends the program before any file is read.
    Options o;
    Extra x;
    {
        CLI::App app{about, "soruk"};
        Describe(app, o, x);
        try {
            app.parse(argc, argv);
            // Must come before the check below, since it fills in the input that --headless needs.
            ApplyVerify(o, x);
            if (o.headless && o.session.input.empty()) throw CLI::RequiresError("--headless", "--input");
        } catch (const CLI::ParseError& e) {
            // CLI11 reports help and version as errors too: exit prints them and returns 0. Its
            // other codes all become 2, the usage status.
            status = app.exit(e) == 0 ? 0 : 2;
            return std::nullopt;
        }
    }
    // A headless run plays a script: the player's window settings are not its.
    const bool required = !x.config.empty() && !x.writeConfig;
    // A file that --config names is required, unless --write-config is there to write it.
    const std::string path = x.config.empty() ? DefaultSettingsPath() : x.config;
    Options merged;
    Extra mx;
    if (!o.headless && !path.empty()) {
        std::string error;
        // A bad file ends the program even with --write-config, so it is not overwritten.
        if (!LoadSettings(path, required, merged, error)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            if (settingsError != nullptr) *settingsError = error;
            status = kExitUsage;
            return std::nullopt;
        }
        merged.config = path;
    }
    // Put back as a word, so that the second parse starts from the file's choice. Left empty, it
    // would turn a raw setting into cone below.
    mx.speaker = merged.presentation.speaker == SpeakerModel::Raw ? "raw" : "cone";
    // Then the command line again over the file: only what it names changes.
    {
        CLI::App app{about, "soruk"};
        Describe(app, merged, mx);
        try {
            app.parse(argc, argv);
            ApplyVerify(merged, mx);
            // Asks what was typed, not what the values are: --scale 3 counts as named even if the
            // file says 3 as well. The --no- forms count too, being the same options.
            merged.window.sizeNamed = app.count("--scale") > 0 || app.count("--square-pixels") > 0;
            merged.window.displayNamed = app.count("--display") > 0;
            merged.window.fullscreenNamed = app.count("--fullscreen") > 0;
        } catch (const CLI::ParseError& e) {
            status = app.exit(e) == 0 ? 0 : 2;
            return std::nullopt;
        }
    }
    merged.presentation.speaker = mx.speaker == "raw" ? SpeakerModel::Raw : SpeakerModel::Cone;
    // Comes after the merge, so the file gets its earlier settings with this command line's
    // changes. The program ends here whether or not the write succeeds.
    if (mx.writeConfig) {
        std::string error;
        // Only possible without --config, when no default path was found.
        if (path.empty()) {
            std::fprintf(stderr, "soruk: no place for settings: set HOME or XDG_CONFIG_HOME, or name --config FILE\n");
            status = kExitUsage;
        } else if (!WriteSettings(path, merged, error)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            status = kExitError;
        } else {
            std::printf("soruk: wrote %s\n", path.c_str());
            status = kExitNormal;
        }
        return std::nullopt;
    }
    return merged;
}

}  // namespace host
