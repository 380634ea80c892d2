// The command line.
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <iostream>

#ifndef SORUK_VERSION
#define SORUK_VERSION "0"
#endif

namespace host {

std::string UserDataDirectory(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/soruk";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/soruk";
    return {};
}

std::optional<Options> ParseOptions(int argc, char** argv, int& status) {
    Options o;
    CLI::App app{
        "SORUK - an archery arcade game for the VGA.\n"
        "Left/Right move the archer, Space shoots, S turns the sound on and off, Esc quits.",
        "soruk"};
    app.set_version_flag("--version", std::string("soruk ") + SORUK_VERSION);
    app.add_flag("--fullscreen", o.fullscreen, "Start in desktop fullscreen (Alt+Enter toggles)");
    app.add_option("--scale", o.scale, "Window of N x 320 by N x 240 pixels (default 960 x 720)")
        ->check(CLI::Range(1, 16));
    app.add_flag("--square-pixels", o.squarePixels, "Show pixels square (320 x 200) instead of 4:3");
    app.add_flag("--mute", o.mute, "No sound");
    app.add_option("--volume", o.volume, "Speaker volume, 0 to 100 (default 100)")->check(CLI::Range(0, 100));
    std::string speaker = "cone";
    app.add_option("--speaker", speaker, "Speaker sound: cone (a small speaker's response, default) or raw")
        ->check(CLI::IsMember({"cone", "raw"}));
    app.add_option("--record", o.record, "Write the keys played as an input script, with checks of the game's state");
    app.add_option("--input", o.input, "Play the keys of an input script");
    auto* headless = app.add_flag("--headless", o.headless, "No window and no sound; needs --input");
    app.add_option("--trace", o.trace, "Headless: write one JSON line per frame")->needs(headless);
    app.add_option("--max-retraces", o.maxRetraces, "Headless: stop after N retraces (default 1000000)")
        ->needs(headless)
        ->check(CLI::Validator(
            [](const std::string& text) {
                const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
                return whole && text.find_first_not_of('0') != std::string::npos
                           ? std::string()
                           : std::string("must be a whole number of 1 or more");
            },
            "N", "at least 1"));
    app.add_option("--capture", o.capture, "Headless: write the game as a video (.mp4, .mkv or .webm)")
        ->needs(headless);
    app.add_option("--wav", o.wav, "Headless: write the game's sound as a WAV file")->needs(headless);
    app.add_option("--capture-scale", o.captureScale, "Video pixels per VGA pixel, each way (default 3)")
        ->check(CLI::Range(1, 8));
    std::string verify;
    auto* verifyOption =
        app.add_option("--verify", verify, "Headless: replay a recorded script as fast as possible and check it")
            ->needs(headless);
    app.add_flag("--stats", o.stats, "Print frame-pacing figures at exit");
    app.add_flag("--user-scores", o.userScores,
                 "Keep the score file in $XDG_DATA_HOME/soruk (default ~/.local/share/soruk) instead of the "
                 "current directory");
    verifyOption->excludes(app.get_option("--input"));

    try {
        app.parse(argc, argv);
        if (!verify.empty()) {
            o.input = verify;
            o.verify = true;
        }
        if (o.headless && o.input.empty()) throw CLI::RequiresError("--headless", "--input");
    } catch (const CLI::ParseError& e) {
        status = app.exit(e) == 0 ? 0 : 2;
        return std::nullopt;
    }
    o.speaker = speaker == "raw" ? SpeakerModel::Raw : SpeakerModel::Cone;
    return o;
}

}  // namespace host
