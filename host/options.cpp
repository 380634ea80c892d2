// The command line, over the settings file.
#include "host/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string_view>

#include "host/settings.h"

#ifndef SORUK_VERSION
// Stands in when the build defines no version of its own; --version then prints "soruk 0".
#define SORUK_VERSION "0"
#endif

namespace host {

// Only the first character of xdgDataHome decides whether it counts as absolute. With "data" and a
// home of "/home/u" the result is "/home/u/.local/share/soruk"; with "/data" it is "/data/soruk"
// and home is not looked at. The folder is neither checked nor made here.
std::string UserDataDirectory(const char* xdgDataHome, const char* home) {
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/') return std::string(xdgDataHome) + "/soruk";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/soruk";
    return {};
}

// Scans the text line by line and keeps the last usable value for the kind; a line that does not
// fit is skipped, never reported. Home is tested before anything else, so without one even an
// absolute path in userDirs is not returned. The fallback knows two folders: any kind other than
// "VIDEOS" gets /Pictures.
std::string UserMediaDirectory(const std::string& userDirs, const std::string& kind, const char* home) {
    if (home == nullptr || home[0] == '\0') return {};
    const std::string key = "XDG_" + kind + "_DIR=";
    std::string named;
    std::size_t from = 0;
    while (from < userDirs.size()) {
        std::size_t end = userDirs.find('\n', from);
        // A last line without a newline runs to the end of the text. The step to end + 1 then puts
        // from past the size, which ends the loop.
        if (end == std::string::npos) end = userDirs.size();
        // A view into userDirs, not a copy, so trimming it below moves only its ends and leaves
        // the caller's text alone.
        std::string_view line(userDirs.data() + from, end - from);
        from = end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // Searching at position 0 only makes this a test for the start of the line, so a
        // commented-out line starting with # does not match. The = is part of the key, so a line
        // with a space before it is passed over.
        if (line.rfind(key, 0) != 0) continue;
        line.remove_prefix(key.size());
        // The carriage return goes too; otherwise a line ending in CR LF would fail the test for a
        // closing quote.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        // The value is shell-quoted: "$HOME/Bilder", with \ before " $ ` and \.
        if (line.size() < 2 || line.front() != '"' || line.back() != '"') continue;
        std::string value;
        // Copies what lies between the quotes: i starts after the first and stops before the last.
        // A backslash is dropped and the character after it taken as it is, but only if that
        // character is still inside the quotes. So "a\"b" gives a"b, while in "a\" the backslash
        // has just the closing quote after it and is kept.
        for (std::size_t i = 1; i + 1 < line.size(); ++i) {
            if (line[i] == '\\' && i + 2 < line.size()) ++i;
            value += line[i];
        }
        // The slash is part of the test, so "$HOMES/x" is not mistaken for the home. Cutting five
        // characters removes "$HOME" and leaves the rest: "$HOME/Bilder" with home "/home/u" gives
        // "/home/u/Bilder", and "$HOME" alone gives the home itself. A relative or empty value
        // matches neither branch and leaves an earlier line's folder in force.
        if (value == "$HOME" || value.rfind("$HOME/", 0) == 0)
            named = std::string(home) + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            named = value;
        // The last line for the kind wins, as the shell that reads the file would have it.
    }
    if (!named.empty()) return named;
    return std::string(home) + (kind == "VIDEOS" ? "/Videos" : "/Pictures");
}

namespace {

// Landing place for values that Options does not hold in the form they are typed in: words that
// become enums, a path needed before the settings are read, and --verify, which sets two fields at
// once. The parser writes into these members by reference, so an Extra must live as long as the
// app it was described to.
struct Extra {
    std::string speaker;
    std::string look;
    std::string config;
    bool writeConfig = false;
    std::string verify;
};

// --verify FILE replays FILE as the input script and checks it as it goes.
void ApplyVerify(Options& o, const Extra& x) {
    // Has to run after a parse and before the test that a headless run has an input, because it is
    // what gives a --verify run one.
    if (x.verify.empty()) return;
    o.session.input = x.verify;
    o.session.verify = true;
}

#ifdef _WIN32
// These paths are words for the help text. Nothing here expands or opens them; the settings path
// really used comes from DefaultSettingsPath or --config.
constexpr const char* kSettingsFile = "%APPDATA%\\soruk\\soruk.conf";
constexpr const char* kScoresDir = "%APPDATA%\\soruk";
constexpr const char* kReplaysDir = "replays\\";
constexpr const char* kPicturesDir = "%USERPROFILE%\\Pictures\\SORUK";
constexpr const char* kVideosDir = "%USERPROFILE%\\Videos\\SORUK";
#else
constexpr const char* kSettingsFile = "~/.config/soruk/soruk.conf";
constexpr const char* kScoresDir = "~/.local/share/soruk";
constexpr const char* kReplaysDir = "replays/";
constexpr const char* kPicturesDir = "~/Pictures/SORUK";
constexpr const char* kVideosDir = "~/Videos/SORUK";
#endif

// The groups of the help, in its order.
constexpr const char* kGroups[] = {"Play", "Window", "Replays and scores", "Video", "Testing"};

constexpr const char* kAbout = "SORUK - an archery arcade game for the VGA, as it played under MS-DOS.";

constexpr const char* kUsage =
    "Usage:\n"
    "  soruk [options]                          play in a window\n"
    "  soruk [options] --write-config           write the settings file and end\n"
    "  soruk --headless --input FILE [options]  play a script with no window\n"
    "  soruk --headless --verify FILE           check a recording\n"
    "  soruk --scores | --watch LEVEL RANK [window options]\n"
    "  soruk --help | --version\n";

// What the options cannot say: the keys, the pads and where the files are.
std::string Footer() {
    // Each paragraph is one long line here; Wrap breaks it when the help is printed and keeps the
    // double newlines as blank lines.
    std::string text =
        "Keys in play: Left and Right (or keypad 4 and 6) move the archer, Space shoots, S turns the sound on and "
        "off, = ends the level with 3500 points, Esc ends the game. On the intro and the briefings any key goes "
        "on; where it asks for a name, type it (Backspace corrects, Enter ends it).\n\n"
        "Keys of the window, never seen by the game: F1 opens the menu (settings, keys, tables, help) and closes it, "
        "Pause pauses and goes on, Tab held runs as fast as it goes, "
        "Alt+Enter toggles fullscreen, F2 shows the tables of the ten best (while held, or from a tap to the next "
        "press), F12 saves a screenshot (soruk-NNNN.png)";
#ifndef _WIN32
    // The pieces join in mid-sentence, which is why this one opens with a comma and the next with
    // a full stop: the sentence closes properly whether or not the video keys are in it.
    text +=
        ", F10 starts and stops a video (soruk-NNNN.mp4), F9 saves the last 30 seconds as a video "
        "(soruk-clip-NNNN.mp4)";
#endif
    text +=
        ". Closing the window ends the game.\n\n"
        "Gamepads: the D-pad or the left stick moves, south shoots, Start is Enter, Back is Esc, Guide opens the menu, "
        "any "
        "other button goes on. At a name, up and down pick a letter, south or right take it, west or left step "
        "back, Start ends the name. The menu or the settings file binds keys and buttons anew.\n\n";
    text += std::string("Files: the settings in ") + kSettingsFile +
            "; the score file SORUK.SCR and each entry's replay (" + kReplaysDir + ") in " + kScoresDir +
            " (with --no-user-scores, and headless, in the current directory); the window's place in ";
#ifdef _WIN32
    text += "%LOCALAPPDATA%\\soruk";
#else
    text += "~/.local/state/soruk";
#endif
    text += std::string("; screenshots in ") + kPicturesDir;
#ifndef _WIN32
    text += std::string(" and videos in ") + kVideosDir +
            " (SORUK in the desktop's own pictures and videos folders, when it names them). $XDG_CONFIG_HOME, "
            "$XDG_DATA_HOME and $XDG_STATE_HOME, when set, stand for ~/.config, ~/.local/share and ~/.local/state.";
#else
    text += " (the Pictures folder Windows names).";
#endif
    return text;
}

// Breaks text into lines of at most width characters, at spaces.
std::string Wrap(const std::string& text, std::size_t width) {
    std::string out, line;
    std::size_t from = 0;
    // The test is <= so that a text ending in a space or newline gets one last round with an empty
    // word. After the final word from becomes size + 1, and the loop ends.
    while (from <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(" \n", from), text.size());
        const std::string word = text.substr(from, end - from);
        // The 1 is the space between line and word. At width 10, "abcde" takes "fghi" (5 + 1 + 4 =
        // 10), but a five-letter word starts a new line. A word longer than the width is not
        // broken: it stands on a line of its own.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        // A newline in the text ends the line even when it is empty, which is how blank lines
        // between paragraphs come through.
        if (end < text.size() && text[end] == '\n') {
            out += line + "\n";
            line.clear();
        }
        from = end + 1;
    }
    // The last line carries no newline; a caller that wants one adds it, as make_help does.
    return out + line;
}

// Help for a person: each option's names and the words for its value, no
// notes of types, needs and defaults in the parser's own terms.
class HelpFormatter : public CLI::Formatter {
public:
    // The names get the first 30 columns and the descriptions are wrapped to the other 49, so the
    // width given to the base class and the one used in make_option_desc must both come from
    // kColumn.
    static constexpr std::size_t kColumn = 30, kWidth = 79;
    HelpFormatter() { column_width(kColumn); }
    // Replaces the base class's whole layout. Groups are printed by walking kGroups, so an option
    // whose group is not in that list still parses but does not appear in the help. A new group
    // has to be added there too.
    std::string make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const override {
        std::string text = app->get_description() + "\n\n" + kUsage;
        for (const std::string group : kGroups) {
            const auto options = app->get_options([&](const CLI::Option* o) { return o->get_group() == group; });
            if (!options.empty()) text += make_group(group, false, options);
        }
        return text + "\n" + Wrap(app->get_footer(), kWidth) + "\n";
    }
    // Joins short names before long ones, as in "-h, --help". A flag's negative name is among the
    // long ones, so it is listed as well.
    std::string make_option_name(const CLI::Option* opt, bool) const override {
        std::string names;
        for (const auto& s : opt->get_snames()) names += (names.empty() ? "-" : ", -") + s;
        for (const auto& l : opt->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
        return names;
    }
    std::string make_option_opts(const CLI::Option* opt) const override {
        return opt->get_option_text().empty() ? std::string() : " " + opt->get_option_text();
    }
    std::string make_option_desc(const CLI::Option* opt) const override {
        return Wrap(opt->get_description(), kWidth - kColumn);
    }
};

// Declares every option on app and ties each to a field of o or x. The fields are held by
// reference and written during the parse, so both objects must outlive it. An option that is not
// on the command line leaves its field as it was, and ParseOptions relies on this to lay the
// command line over the settings.
void Describe(CLI::App& app, Options& o, Extra& x) {
    app.formatter(std::make_shared<HelpFormatter>());
    app.footer(Footer());
    app.set_help_flag();
    // A range's own note is left out: the help says it in words.
    const auto range = [](int low, int high) { return CLI::Range(low, high).description(""); };

    const char* play = "Play";
    // The ! marks a name that stores false, so both names set the one field. They are also one
    // option to the parser: counting "--mute" counts "--no-mute" too.
    app.add_flag("--mute,!--no-mute", o.presentation.mute, "No sound (default: the speaker sounds)")->group(play);
    app.add_option("--volume", o.presentation.volume, "The speaker's volume, 0 to 100 (default 100)")
        ->option_text("0-100")
        ->check(range(0, 100))
        ->group(play);
    // Goes to a string in Extra, not to the enum; ParseOptions translates it after the parse. The
    // two words allowed here must match the ones compared there.
    app.add_option("--speaker", x.speaker,
                   "How the speaker sounds: cone, through a small speaker's response (default), or raw, the bare "
                   "square wave")
        ->option_text("cone|raw")
        ->check(CLI::IsMember({"cone", "raw"}).description(""))
        ->group(play);
    app.add_flag("--runahead,!--no-runahead", o.session.runAhead,
                 "In play, show each frame one retrace sooner: the frame a key begins is run at once, unseen and "
                 "unheard, and shown; the game then runs it as always (default: on; headless: off)")
        ->group(play);
    app.add_flag("--user-scores,!--no-user-scores", o.userScores,
                 std::string("Keep the score file and the replays in ") + kScoresDir +
                     "; --no-user-scores: in the current directory (default: " + kScoresDir +
                     " in a window, the current directory with --headless)")
        ->group(play);
    app.add_option(
           "--config", x.config,
           std::string("Read the settings from FILE, which must exist (default: ") + kSettingsFile + " when it exists)")
        ->option_text("FILE")
        ->group(play);
    auto* write = app.add_flag("--write-config", x.writeConfig,
                               "Write the settings (the file's, changed by this command line) to the settings file, "
                               "and end")
                      ->group(play);

    const char* window = "Window";
    app.add_flag("--fullscreen,!--no-fullscreen", o.window.fullscreen,
                 "Start in desktop fullscreen (default: in a window; Alt+Enter toggles)")
        ->group(window);
    app.add_option("--display", o.window.display,
                   "Open the window on monitor N, 0 to 63, counted from 0 (default 0, or where it was last time)")
        ->option_text("N")
        ->check(range(0, 63))
        ->group(window);
    app.add_option("--scale", o.window.scale,
                   "A window of N x 320 by N x 240 pixels, N from 1 to 16 (default 3: 960 x 720, or as large as "
                   "it was last time)")
        ->option_text("N")
        ->check(range(1, 16))
        ->group(window);
    app.add_flag("--square-pixels,!--no-square-pixels", o.presentation.squarePixels,
                 "Show the pixels square, the 320 x 200 shape (default: the 4:3 of a VGA monitor)")
        ->group(window);
    app.add_option("--look", x.look,
                   "How the picture is drawn: sharp, the game's pixels as they are (default), or crt, scanlines, an "
                   "aperture grille and a slight glow where the picture is at least 3 x 200 pixels tall (sharp "
                   "below)")
        ->option_text("sharp|crt")
        ->check(CLI::IsMember({"sharp", "crt"}).description(""))
        ->group(window);
    app.add_flag("--vsync,!--no-vsync", o.window.vsync,
                 "Wait for the display's refresh: tear-free on a fixed-rate display, the newest frame at each "
                 "refresh (default: present at the game's own 70.086 Hz, best on a variable-refresh display)")
        ->group(window);

    app.add_option("--shots", o.session.shotsDir,
                   std::string("Save F12's screenshots in the folder DIR (default: ") + kPicturesDir + ")")
        ->option_text("DIR")
        ->group(window);

    const char* replays = "Replays and scores";
    app.add_option("--record", o.session.record,
                   "Write the keys played to FILE as an input script, with checks of the game's state (default: "
                   "none)")
        ->option_text("FILE")
        ->group(replays);
    auto* input = app.add_option("--input", o.session.input,
                                 "Play the keys of the input script FILE (default: the keyboard and gamepads)")
                      ->option_text("FILE")
                      ->group(replays);
    app.add_flag("--scores", o.scores, "Print every level's table of the ten best, each entry with its replay, and end")
        ->group(replays);
    // Takes exactly two values, and application_index says which of them each range is for:
    // "--watch 3 10" is accepted, "--watch 10 3" is refused because 10 is no level.
    app.add_option("--watch", o.watch, "Play the replay of a table's entry in the window: LEVEL 1 to 5, RANK 1 to 10")
        ->option_text("LEVEL RANK")
        ->expected(2)
        ->check(range(1, 5).application_index(0))
        ->check(range(1, 10).application_index(1))
        ->group(replays);
    // Excludes --input because ApplyVerify stores its file in the same field and would overwrite
    // the script named there.
    auto* verify = app.add_option("--verify", x.verify,
                                  "Headless: replay the recording FILE as fast as possible and check it, then say "
                                  "whether it was the same game")
                       ->option_text("FILE")
                       ->group(replays)
                       ->excludes(input);

    // Videos are the Linux build's: elsewhere the options are still read,
    // to say so, but not offered.
#ifdef _WIN32
    const char* video = "";
    // The sound option keeps a named group, so it stays in the help where the video options, with
    // their empty group, match nothing in kGroups.
    const char* sound = "Testing";  // --wav
#else
    const char* video = "Video";
    const char* sound = video;
#endif
    const char* testing = "Testing";
    auto* headless =
        app.add_flag("--headless", o.headless, "No window and no sound, as fast as possible; needs --input or --verify")
            ->group(testing);
    // These two links are made here because the headless option did not exist yet when verify and
    // write were declared.
    verify->needs(headless);
    // A headless run never loads the settings file, so together with --write-config it would hand
    // WriteSettings plain defaults in place of the player's settings.
    write->excludes(headless);
    app.add_option("--videos", o.session.videosDir,
                   std::string("Save F10's videos and F9's clips in the folder DIR (default: ") + kVideosDir + ")")
        ->option_text("DIR")
        ->group(video);
    app.add_option("--capture", o.session.capture, "Headless: write the game as a video, .mp4, .mkv or .webm")
        ->option_text("VIDEO")
        ->needs(headless)
        ->group(video);
    app.add_option("--wav", o.session.wav, "Headless: write the game's sound as a WAV file, 16-bit mono at 48 kHz")
        ->option_text("FILE")
        ->needs(headless)
        ->group(sound);
    app.add_option("--capture-scale", o.session.captureScale,
                   "Video pixels per VGA pixel each way, 1 to 8 (default 3: 960 x 600)")
        ->option_text("N")
        ->check(range(1, 8))
        ->group(video);
    app.add_option("--capture-from", o.session.captureFrom,
                   "The capture begins at this retrace since power-on (default 0: at the start)")
        ->option_text("RETRACE")
        ->group(video);
    // The range starts at 1 although the field's 0 has a meaning: the automatic choice is made by
    // leaving the option out, not by typing 0.
    app.add_option("--capture-encoders", o.session.captureEncoders,
                   "Video encoders at once, 1 to 64, each about 20 MB (default: as the cores and the memory allow, "
                   "at most 6)")
        ->option_text("N")
        ->check(range(1, 64))
        ->group(video);
    app.add_option("--trace", o.session.trace, "Headless: write one JSON line of the game's state per frame to FILE")
        ->option_text("FILE")
        ->needs(headless)
        ->group(testing);
    app.add_option("--max-retraces", o.session.maxRetraces,
                   "Headless: stop after N retraces, 1 or more (default 1000000, about four hours of play)")
        ->option_text("N")
        ->needs(headless)
        ->check(CLI::Validator(
            [](const std::string& text) {
                // Checks the text before it is turned into a number: digits alone pass, so "-5",
                // "1.5" and an empty value are refused.
                const bool whole = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
                // At least one digit must not be zero: "0" and "000" are refused, "007" passes. An
                // empty string tells the parser that the value is good, any other is the message.
                // A number too large for the field passes here and is left to the conversion.
                return whole && text.find_first_not_of('0') != std::string::npos
                           ? std::string()
                           : std::string("must be a whole number of 1 or more");
            },
            "", "at least 1"))
        ->group(testing);
    app.add_flag("--stats,!--no-stats", o.window.stats,
                 "Print frame-pacing and key-to-screen figures at exit (default: none)")
        ->group(testing);

    // Options are listed in the order they were added, so these two close the Play group. This
    // help flag takes the place of the parser's own, removed at the top.
    app.set_help_flag("-h,--help", "Print this help and end")->group(play);
    app.set_version_flag("--version", std::string("soruk ") + SORUK_VERSION, "Print the version and end")->group(play);
}

}  // namespace

// Nothing is parsed: o and x are there only because Describe needs fields to tie the options to.
std::string HelpText() {
    CLI::App app{kAbout, "soruk"};
    Options o;
    Extra x;
    Describe(app, o, x);
    return app.help();
}

// Lists every name the parser knows, in the order of declaration: negative names such as
// --no-mute, --help and --version, and also options whose group keeps them out of the help.
std::vector<std::string> OptionNames() {
    CLI::App app{kAbout, "soruk"};
    Options o;
    Extra x;
    Describe(app, o, x);
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const auto& s : option->get_snames()) names.push_back("-" + s);
        for (const auto& l : option->get_lnames()) names.push_back("--" + l);
    }
    return names;
}

// Parses the same arguments twice. The first pass fills o and x, which serve only to learn whether
// the run is headless and which settings file to read; the second writes over merged, which by
// then holds the defaults and the file. So the command line beats the file and the file beats the
// defaults: with a volume of 40 from the file, --volume 70 gives 70 and no --volume gives 40. When
// options are returned status is left untouched, so a caller must test the result, not status.
std::optional<Options> ParseOptions(int argc, char** argv, int& status, std::string* settingsError) {
    // First the command line alone: it names the settings file, and help or a
    // bad option ends the program before any file is read.
    Options o;
    Extra x;
    {
        CLI::App app{kAbout, "soruk"};
        Describe(app, o, x);
        try {
            app.parse(argc, argv);
            ApplyVerify(o, x);
            // Tested by hand because either --input or --verify will do, which needs() on one
            // option cannot say. Thrown inside the try, it is reported like the parser's own
            // errors.
            if (o.headless && o.session.input.empty()) throw CLI::RequiresError("--headless", "--input");
        } catch (const CLI::ParseError& e) {
            // exit prints the help, the version or the error message and returns 0 for the first
            // two. The parser's various error codes are all folded into the usage status.
            status = app.exit(e) == 0 ? 0 : 2;
            return std::nullopt;
        }
    }
    // A headless run plays a script: the player's window settings are not its.
    const bool required = !x.config.empty() && !x.writeConfig;
    // May be empty when no --config is given and there is no default place. The settings are then
    // skipped without an error, and only --write-config complains.
    const std::string path = x.config.empty() ? DefaultSettingsPath() : x.config;
    Options merged;
    Extra mx;
    // A player's game keeps its scores with the player, wherever it was started from.
    merged.userScores = !o.headless;
    if (!o.headless && !path.empty()) {
        std::string error;
        // A file named with --config has to exist, except along with --write-config, which may be
        // about to create it; that is what required tells the loader.
        if (!LoadSettings(path, required, merged, error)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            if (settingsError != nullptr) *settingsError = error;
            status = kExitUsage;
            return std::nullopt;
        }
        // The path is stored twice because the window is given only WindowOptions and needs to
        // know where its menu writes. In a headless run both stay empty.
        merged.config = path;
        merged.window.settingsFile = path;
    }
    // Turns the loaded enums back into the words the parser works with. Without this, a file that
    // says raw and a command line silent about --speaker would leave mx.speaker empty, and the
    // translation after the parse would make it Cone.
    mx.speaker = merged.presentation.speaker == SpeakerModel::Raw ? "raw" : "cone";
    mx.look = merged.window.look == Look::Crt ? "crt" : "sharp";
    // Then the command line again over the file: only what it names changes.
    {
        // A new app is needed because the first one's options are tied to o and x. Nothing read in
        // the first pass is carried over; the arguments set it all again on merged.
        CLI::App app{kAbout, "soruk"};
        Describe(app, merged, mx);
        try {
            app.parse(argc, argv);
            ApplyVerify(merged, mx);
            // --square-pixels counts as naming the size since it changes the picture's shape. The
            // counts cover the negative names too, so --no-fullscreen also sets fullscreenNamed
            // and overrides how the window was last time.
            merged.window.sizeNamed = app.count("--scale") > 0 || app.count("--square-pixels") > 0;
            merged.window.displayNamed = app.count("--display") > 0;
            merged.window.fullscreenNamed = app.count("--fullscreen") > 0;
            // Nobody sees a headless run: it runs ahead only when told to.
            if (merged.headless && app.count("--runahead") == 0) merged.session.runAhead = false;
        } catch (const CLI::ParseError& e) {
            status = app.exit(e) == 0 ? 0 : 2;
            return std::nullopt;
        }
    }
    // Anything but "raw" becomes Cone and anything but "crt" becomes Sharp; the parser's checks
    // have already refused other words.
    merged.presentation.speaker = mx.speaker == "raw" ? SpeakerModel::Raw : SpeakerModel::Cone;
    merged.window.look = mx.look == "crt" ? Look::Crt : Look::Sharp;
    // Comes after the merge so that what is written is the file's settings with this command
    // line's changes. The game never starts from here: success, a missing place and a failed write
    // differ only in status and message.
    if (mx.writeConfig) {
        std::string error;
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
