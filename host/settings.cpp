/*
 * Reads, writes and edits the text settings file, one "key = value" to a line with "#" starting a
 * comment. Loading runs from a bounded file read through a line parser to one long dispatch on the
 * key, which checks the value and stores it in the options. Going the other way, the options are
 * printed as a whole commented file, or a few named keys are changed in the player's own text with
 * the other lines kept. Both kinds of write first follow symbolic links to the real file and then
 * replace that file atomically. An edit is parsed before and after the change, so the parser
 * decides what may be written. The printer and the parser have to agree on each key and range, or
 * a written file would be refused when read back.
 */
#include "host/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "host/files.h"
#ifdef _WIN32
#include "host/win/startup.h"
#endif
#include "host/atomic_file.h"
#include "host/platform.h"

namespace host {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The variable that "~" in a folder setting expands to.
constexpr const char* kHomeVariable = "USERPROFILE";
#else
constexpr const char* kHomeVariable = "HOME";
#endif

// Narrows the view without copying, so the result lives only as long as the text behind it. A
// carriage return is dropped at the end alone, which lets files with CRLF line ends parse like the
// others.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Exact lower-case words only: "Yes" or "TRUE" gives nullopt, which the caller turns into a
// message.
std::optional<bool> Yes(std::string_view v) {
    if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
    if (v == "no" || v == "false" || v == "off" || v == "0") return false;
    return std::nullopt;
}

// Takes plain decimal digits with an optional minus, both bounds included.
std::optional<int> Number(std::string_view v, int low, int high) {
    int n = 0;
    const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
    // The end test refuses trailing characters: for "3.5" the conversion stops at the dot with n =
    // 3, and "12px" stops at the p. A number too big for an int comes back as an error in ec, so
    // it cannot wrap into the range.
    if (ec != std::errc() || end != v.data() + v.size() || n < low || n > high) return std::nullopt;
    return n;
}

// One "key = value" setting; an empty result means it was taken.
std::string Apply(std::string_view key, std::string_view value, Options& o) {
    // The three helpers below share one contract: on success they store the value and return an
    // empty string, on failure they return the message and leave the target alone.
    const auto flag = [&](bool& to) -> std::string {
        const auto v = Yes(value);
        if (!v) return "\"" + std::string(key) + "\" is yes or no, not \"" + std::string(value) + "\"";
        to = *v;
        return {};
    };
    const auto number = [&](int& to, int low, int high) -> std::string {
        const auto v = Number(value, low, high);
        if (!v)
            return "\"" + std::string(key) + "\" is a whole number from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", not \"" + std::string(value) + "\"";
        to = *v;
        return {};
    };
    // A folder: "~/" is the player's home, as a shell would read it.
    const auto folder = [&](std::string& to) -> std::string {
        if (value.empty()) return "\"" + std::string(key) + "\" names a folder";
        const char* home = std::getenv(kHomeVariable);
        // Only "~" alone or "~/..." is expanded; "~name/x" is kept as written. substr(1) keeps the
        // slash, so with a home of /home/p, "~/shots" becomes /home/p/shots. With no home set, the
        // tilde stays in the path literally.
        if ((value == "~" || value.substr(0, 2) == "~/") && home != nullptr && home[0] != '\0')
            to = std::string(home) + std::string(value.substr(1));
        else
            to = std::string(value);
        return {};
    };
    if (key == "shots") return folder(o.session.shotsDir);
    if (key == "videos") return folder(o.session.videosDir);
    if (key == "fullscreen") return flag(o.window.fullscreen);
    if (key == "square-pixels") return flag(o.presentation.squarePixels);
    if (key == "mute") return flag(o.presentation.mute);
    if (key == "stats") return flag(o.window.stats);
    if (key == "user-scores") return flag(o.userScores);
    // A yes-or-no setting although the printer writes it as 1 or 0, which Yes also accepts.
    if (key == "runahead") return flag(o.session.runAhead);
    if (key == "pause-unfocused") return flag(o.window.pauseUnfocused);
    if (key == "mute-unfocused") return flag(o.window.muteUnfocused);
    if (key == "notes") return flag(o.window.notes);
    if (key == "remember-window") return flag(o.window.rememberWindow);
    if (key == "vsync") return flag(o.window.vsync);
    if (key == "look") {
        if (value == "sharp")
            o.window.look = Look::Sharp;
        else if (value == "crt")
            o.window.look = Look::Crt;
        else
            return "\"look\" is sharp or crt, not \"" + std::string(value) + "\"";
        return {};
    }
    // These ranges are repeated in the comments SettingsText prints; change both together.
    if (key == "scale") return number(o.window.scale, 1, 16);
    if (key == "volume") return number(o.presentation.volume, 0, 100);
    if (key == "display") return number(o.window.display, 0, 63);
    if (key == "dead-zone") return number(o.window.bindings.deadZone, 0, 95);
    if (key == "speaker") {
        if (value == "cone")
            o.presentation.speaker = SpeakerModel::Cone;
        else if (value == "raw")
            o.presentation.speaker = SpeakerModel::Raw;
        else
            return "\"speaker\" is cone or raw, not \"" + std::string(value) + "\"";
        return {};
    }
    // The prefixes are compared after the whole names. substr(0, 4) just shortens for a shorter
    // key, so no length test is needed. For "key.z = left", the name after the dot is looked up as
    // the key pressed and the value as the key it stands for.
    if (key.substr(0, 4) == "key.") {
        const auto from = KeyByName(key.substr(4));
        if (!from) return "no key is called \"" + std::string(key.substr(4)) + "\"";
        // The flag is false here and true for the gamepad below, where a binding may also be
        // "next" or one of the window's actions.
        const auto to = BindingByName(value, false);
        if (!to) return "a key presses a key (a script key name) or none, not \"" + std::string(value) + "\"";
        o.window.bindings.SetKey(*from, *to);
        return {};
    }
    if (key.substr(0, 4) == "pad.") {
        const auto input = PadInputByName(key.substr(4));
        if (!input) return "a gamepad has no \"" + std::string(key.substr(4)) + "\"";
        const auto to = BindingByName(value, true);
        if (!to)
            return "a button presses a key (a script key name), next, a window's action or none, not \"" +
                   std::string(value) + "\"";
        // The input's enumerator is the index into the pad table, as it is for hostKeys below.
        o.window.bindings.pad[static_cast<int>(*input)] = *to;
        return {};
    }
    if (key.substr(0, 5) == "host.") {
        const auto action = HostActionByName(key.substr(5));
        if (!action) return "the window has no action \"" + std::string(key.substr(5)) + "\"";
        if (value != "none" && !IsHostKeyName(value))
            return "a window's action takes a key (a script key name, f11, f12 or pause) or none, not \"" +
                   std::string(value) + "\"";
        // Kept as text, "none" included, so that SettingsText can print it back unchanged.
        o.window.bindings.hostKeys[static_cast<std::size_t>(*action)] = std::string(value);
        return {};
    }
    // Reached when no name or prefix matched. An unknown key is an error, so a misspelt setting is
    // reported and not silently ignored.
    return "no setting is called \"" + std::string(key) + "\"";
}

// Where a write of path lands: the end of its chain of symbolic links, so
// that a link into a dotfiles repository stays and its target is replaced.
bool FollowLinks(std::string path, std::string& target, std::string& why) {
    // Bounds the walk, since links can form a circle. Each pass looks at one path, so the fortieth
    // must find something other than a link, or the result is ELOOP.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        // A missing path is no failure: st stays zeroed, the link test below is false, and the
        // path itself becomes the target. That covers a file yet to be created, and a link whose
        // target does not exist yet.
        if (::lstat(path.c_str(), &st) != 0 && errno != ENOENT) {
            why = std::strerror(errno);
            return false;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        // One byte more than the reported size, because readlink cuts a long name short without an
        // error. A result that fills the buffer therefore means the link grew after lstat. A size
        // reported as 0 gets room for 4096 bytes.
        std::string link(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
        if (n < 0 || static_cast<std::size_t>(n) >= link.size()) {
            why = n < 0 ? std::strerror(errno) : "the link changed while it was read";
            return false;
        }
        // readlink writes no terminating zero; its count is the length.
        link.resize(static_cast<std::size_t>(n));
        // A relative link counts from the folder that holds it, not from the working directory.
        // For example /home/p/.config/soruk.conf linking to ../dot/s.conf gives
        // /home/p/.config/../dot/s.conf.
        path = link[0] == '/' ? link : (fs::path(path).parent_path() / link).string();
    }
    why = std::strerror(ELOOP);
    return false;
}

}  // namespace

// Tries XDG_CONFIG_HOME first, then HOME; the result is empty when neither can be used, so a
// caller has to allow for having no path.
std::string DefaultSettingsPath() {
#ifdef _WIN32
    return win::SettingsPath();
#endif
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base directory rules say.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/soruk/soruk.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.config/soruk/soruk.conf";
    return {};
}

// Settings the text does not name keep the values options came with. On failure options is
// untouched and error reads "name:line: reason", for the first bad line only.
bool ParseSettings(std::string_view text, const std::string& name, Options& options, std::string& error) {
    Options o = options;  // all or nothing
    std::set<std::string, std::less<>> seen;
    // Counts blank and comment lines too, so the number matches what an editor shows.
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline has end == npos; then all that is left is consumed, where
        // end + 1 would wrap to 0 and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const std::string where = name + ":" + std::to_string(number) + ": ";
        // Looked for before the comment is cut off, so a zero byte within a comment is refused as
        // well.
        if (line.find('\0') != std::string_view::npos) {
            error = where + "not a line of text";
            return false;
        }
        // The comment goes before the trimming, so the blanks in front of "#" go too. There is no
        // quoting: a "#" ends the value wherever it stands.
        line = Trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        // The first "=" divides the line; later ones belong to the value.
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            error = where + "expected \"key = value\"";
            return false;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (key.empty() || value.empty()) {
            error = where + (key.empty() ? "no key before \"=\"" : "no value after \"=\"");
            return false;
        }
        // Setting a key again is an error, even to the same value, so that no line quietly
        // overrides another.
        if (!seen.insert(std::string(key)).second) {
            error = where + "\"" + std::string(key) + "\" is set twice";
            return false;
        }
        if (const std::string why = Apply(key, value, o); !why.empty()) {
            error = where + why;
            return false;
        }
    }
    // Reached only when each line was taken; this is the one place the caller's options change.
    options = std::move(o);
    return true;
}

// A missing file is fine unless required, and then leaves options as they are. Every other failure
// to read is reported, so a file that exists but cannot be read is not mistaken for having none.
bool LoadSettings(const std::string& path, bool required, Options& options, std::string& error) {
    // A settings file is a page of text; anything far bigger is not one.
    constexpr std::size_t kMaxBytes = 1 << 20;
    const FileRead read = ReadRegularFile(path, kMaxBytes);
    if (read.status == FileRead::Status::Missing && !required) return true;
    if (read.status != FileRead::Status::Read) {
        error = Describe(path, read, "the settings");
        return false;
    }
    return ParseSettings(read.text, path, options, error);
}

// The text must be one that ParseSettings accepts, and it depends on the options alone.
std::string SettingsText(const Options& o) {
    std::ostringstream s;
    const auto line = [&s](const std::string& setting, const char* comment) {
        s << setting;
        // Lines the comments up at column 22: "volume = 70" has 11 characters and gets 11 spaces.
        // A setting of 22 or more gets a single space.
        if (comment) s << std::string(setting.size() < 22 ? 22 - setting.size() : 1, ' ') << "# " << comment;
        s << "\n";
    };
    const auto yes = [](bool b) { return std::string(b ? "yes" : "no"); };
    s << "# SORUK settings. The command line overrides them; soruk --write-config writes\n"
         "# this file anew with the current settings. \"#\" starts a comment.\n\n"
         "# The window\n";
    line("fullscreen = " + yes(o.window.fullscreen), "desktop fullscreen at start (Alt+Enter toggles)");
    line("display = " + std::to_string(o.window.display), "the monitor, counted from 0");
    // A scale of 0 or less is printed as 3, since the parser takes 1 to 16 and would refuse the
    // file.
    line("scale = " + std::to_string(o.window.scale > 0 ? o.window.scale : 3),
         "a window of N x 320 by N x 240 pixels, 1 to 16");
    line("square-pixels = " + yes(o.presentation.squarePixels), "square pixels instead of the VGA monitor's 4:3");
    line(std::string("look = ") + (o.window.look == Look::Crt ? "crt" : "sharp"),
         "sharp: the game's pixels; crt: scanlines, a grille, a glow");
    line("vsync = " + yes(o.window.vsync), "wait for the refresh: no for variable refresh (70 Hz)");
    line("stats = " + yes(o.window.stats), "frame-pacing and key-to-screen figures at exit");
    line("user-scores = " + yes(o.userScores), "the scores and replays in the data folder; no: here");
    // With no folder chosen, the line is written commented out: "shots = " with nothing after it
    // would be refused as having no value.
    line(o.session.shotsDir.empty() ? "# shots = ~/Pictures/SORUK" : "shots = " + o.session.shotsDir,
         "F12's screenshots (default: the pictures folder's SORUK)");
    line(o.session.videosDir.empty() ? "# videos = ~/Videos/SORUK" : "videos = " + o.session.videosDir,
         "F10's videos and F9's clips (default: the videos folder's SORUK)");
    line(std::string("runahead = ") + (o.session.runAhead ? "1" : "0"),
         "1: in play, each frame shown a retrace sooner");
    line("pause-unfocused = " + yes(o.window.pauseUnfocused), "stand still while another window has the focus");
    line("mute-unfocused = " + yes(o.window.muteUnfocused), "no sound while another window has the focus");
    line("notes = " + yes(o.window.notes), "short notes over the picture: shots saved, fast, muted");
    line("remember-window = " + yes(o.window.rememberWindow),
         "open where and as large as it was (~/.local/state/soruk)");
    s << "\n# The speaker\n";
    line("mute = " + yes(o.presentation.mute), nullptr);
    line("volume = " + std::to_string(o.presentation.volume), "0 to 100");
    line(std::string("speaker = ") + (o.presentation.speaker == SpeakerModel::Raw ? "raw" : "cone"),
         "cone: a small speaker's response; raw: the square wave");
    s << "\n# Keys: key.KEY = the key it presses, or none. Every key not named presses\n"
         "# itself. Names are those of input scripts (left, right, space, esc, enter,\n"
         "# a-z, 0-9, kp4, kp6, f1-f10, ...). For example: key.z = left\n";
    // Only the keys in the table are listed; the heading above tells the player what the others
    // do.
    for (const auto& [from, to] : o.window.bindings.keys)
        line("key." + std::string(KeyName(from)) + " = " + BindingName(to), nullptr);
    s << "\n# The window's own keys: host.ACTION = the key that does it, or none. They never\n"
         "# reach the game; a key named by key.KEY above is the game's instead.\n";
    // Indexed by HostAction, so the texts must stay in the order of its enumerators, with one for
    // each action.
    const char* kHostComments[] = {"open and close the menu",       "pause and go on", "held: as fast as it goes",
                                   "the tables of the ten best",    "a screenshot",    "start and stop a video",
                                   "the last 30 seconds as a video"};
    for (int i = 0; i < kHostActions; ++i)
        line("host." + std::string(HostActionName(static_cast<HostAction>(i))) + " = " +
                 o.window.bindings.hostKeys[static_cast<std::size_t>(i)],
             kHostComments[i]);
    s << "\n# Gamepads: pad.INPUT = the key it presses, next (goes on from the intro, the\n"
         "# briefings and the name entry, as Enter; nothing in play), one of the window's\n"
         "# actions above (menu, pause, fast, tables, shot, video, clip) or none. The\n"
         "# stick's directions count once it is pushed past the dead zone. Where the game\n"
         "# asks for a name, the D-pad picks letters: up and down change the one at the\n"
         "# cursor, south or right take it, west or left step back, Start ends the name.\n";
    line("dead-zone = " + std::to_string(o.window.bindings.deadZone), "percent of the stick's travel, 0 to 95");
    for (int i = 0; i < kPadInputs; ++i) {
        const auto input = static_cast<PadInput>(i);
        line("pad." + std::string(PadInputName(input)) + " = " + BindingName(o.window.bindings.ForPad(input)), nullptr);
    }
    return s.str();
}

// Writes the whole file from the options, so comments and layout the player had are replaced;
// SaveSettings is the one that keeps them.
bool WriteSettings(const std::string& path, const Options& options, std::string& error) {
    std::error_code ec;
    const fs::path named = PathOf(path);
    // The result in ec is not examined: if the folder could not be made, the write below fails and
    // gives the reason.
    if (named.has_parent_path()) fs::create_directories(named.parent_path(), ec);
    std::string target, why;
    if (!FollowLinks(path, target, why)) {
        error = path + ": cannot write: " + why;
        return false;
    }
    const std::string text = SettingsText(options);
    if (WriteAtomically(
            target, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, &why))
        return true;
    // Names the link's target too when it differs from path, since that is the file that refused
    // the write.
    error = path + ": cannot write" + (target != path ? " " + target : std::string()) + ": " + why;
    return false;
}

// Edits text and touches no file. A change with a value replaces the line of that key or is added
// at the end; one without a value removes the line, and its comment with it. Lines of other keys
// are copied byte for byte, line ends included.
std::string ChangeSettings(std::string_view text, const std::vector<SettingChange>& changes) {
    std::vector<bool> done(changes.size(), false);
    std::string out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        const bool newline = end != std::string_view::npos;
        text.remove_prefix(newline ? end + 1 : text.size());
        // Set aside here and put back on output, so an edited line keeps its CRLF.
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.remove_suffix(1);
        const std::size_t hash = line.find('#');
        // Only the part before "#" is searched for a key. A commented-out "# shots = ..." thus has
        // an empty key, matches no change and is copied, and a new value for shots is added at the
        // end.
        const std::string_view setting = line.substr(0, hash);
        const std::size_t eq = setting.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : Trim(setting.substr(0, eq));
        std::size_t i = 0;
        while (i < changes.size() && (key.empty() || changes[i].key != key)) ++i;
        if (i == changes.size()) {
            out.append(line);
            if (cr) out += '\r';
            if (newline) out += '\n';
            continue;
        }
        done[i] = true;
        if (!changes[i].value) continue;  // its line goes
        std::string changed = std::string(key) + " = " + *changes[i].value;
        // For "scale = 3     # big" the "#" is at 14, and "scale = 10" is padded from 10 to 14, so
        // the comment does not move. For "mute = no # x" it is at 10; "mute = yes" already fills
        // 10, so it is padded to 11.
        if (hash != std::string_view::npos) {
            // The comment stays where it was, or just after a longer value.
            changed.resize(std::max(changed.size() + 1, hash), ' ');
            changed.append(line.substr(hash));
        }
        out += changed;
        if (cr) out += '\r';
        out += '\n';
    }
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (done[i] || !changes[i].value) continue;
        // The file's last line may lack its newline, and the new setting would otherwise be glued
        // to it.
        if (!out.empty() && out.back() != '\n') out += '\n';
        out += changes[i].key + " = " + *changes[i].value + "\n";
        done[i] = true;  // a key named twice is written once
        for (std::size_t j = i + 1; j < changes.size(); ++j)
            if (changes[j].key == changes[i].key) done[j] = true;
    }
    return out;
}

// Changes the named settings in the player's file and keeps the rest of it. A missing file counts
// as empty text, so the first save creates one holding just the changes.
bool SaveSettings(const std::string& path, const std::vector<SettingChange>& changes, std::string& error) {
    constexpr std::size_t kMaxBytes = 1 << 20;
    const FileRead read = ReadRegularFile(path, kMaxBytes);
    std::string text;
    if (read.status == FileRead::Status::Read)
        text = read.text;
    else if (read.status != FileRead::Status::Missing) {
        error = Describe(path, read, "the settings");
        return false;
    }
    // A file the game could not read at its next start is not written.
    Options check;
    // The text is parsed as it stands first: a file that already has an error is left alone, and
    // the message points at the player's own line.
    if (!ParseSettings(text, path, check, error)) return false;
    const std::string changed = ChangeSettings(text, changes);
    // The second parse tests the new keys and values by the same rules as a load. Only its verdict
    // matters; the options gathered in check are dropped.
    if (!ParseSettings(changed, path, check, error)) return false;
    // Nothing to change means no write, and also no folder or empty file created.
    if (changed == text) return true;
    std::error_code ec;
    const fs::path named = PathOf(path);
    if (named.has_parent_path()) fs::create_directories(named.parent_path(), ec);
    std::string target, why;
    if (!FollowLinks(path, target, why)) {
        error = path + ": cannot write: " + why;
        return false;
    }
    if (WriteAtomically(
            target, [&](std::FILE* f) { return std::fwrite(changed.data(), 1, changed.size(), f) == changed.size(); },
            &why))
        return true;
    error = path + ": cannot write" + (target != path ? " " + target : std::string()) + ": " + why;
    return false;
}

}  // namespace host
