// Input scripts: one command a line, run at the host's poll points.
#include "host/script.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// Carriage returns count as blanks, so scripts with CR LF line ends parse alike. The result is a
// view into s and must not outlive its text.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Parses one command into cmd, or returns false with the reason in why. The line must come
// trimmed, not empty and without its comment: the first word then starts at the first character,
// and what follows the gap is one argument, inner spaces kept, as in "type Bob 7".
bool ParseLine(std::string_view line, Command& cmd, std::string& why) {
    const auto space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    auto key = [&](Command::Kind kind) {
        const auto k = KeyByName(rest);
        if (!k) {
            why = rest.empty() ? "a key name is missing" : "unknown key '" + std::string(rest) + "'";
            return false;
        }
        cmd.kind = kind;
        cmd.key = *k;
        return true;
    };
    if (word == "wait") {
        std::uint64_t n = 0;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
        // For an unsigned number from_chars takes no sign and stops at the first character that is
        // not a digit: "-1" fails at once, "5x" leaves end short of the text, and a number too
        // large for 64 bits sets ec.
        if (rest.empty() || ec != std::errc() || end != rest.data() + rest.size()) {
            why = "wait needs a whole number of retraces";
            return false;
        }
        cmd.kind = Command::Wait;
        cmd.count = n;
        return true;
    }
    if (word == "down") return key(Command::Down);
    if (word == "up") return key(Command::Up);
    if (word == "tap") return key(Command::Tap);
    if (word == "type") {
        if (rest.empty()) {
            why = "type needs some text";
            return false;
        }
        for (char c : rest) {
            // Step looks each character up again and uses the key without testing it, so a
            // character with no key has to be refused here.
            if (!KeyForChar(c)) {
                why = std::string("type takes letters, digits and spaces, not '") + c + "'";
                return false;
            }
        }
        cmd.kind = Command::Type;
        cmd.text = std::string(rest);
        return true;
    }
    if (word == "until") {
        if (rest == "getch")
            cmd.kind = Command::UntilGetch;
        else if (rest == "play")
            cmd.kind = Command::UntilPlay;
        else if (rest == "normal")
            cmd.kind = Command::UntilNormal;
        else {
            why = "until takes getch, play or normal";
            return false;
        }
        return true;
    }
    if (word == "check") {
        // check RETRACE HASH: the retrace counted as waits count, the state hash in hex.
        const auto gap = rest.find_first_of(" \t");
        const std::string_view when = rest.substr(0, gap);
        const std::string_view hash = gap == std::string_view::npos ? std::string_view() : Trim(rest.substr(gap));
        // Each number must use up its whole text: "70 00ff" gives count 70 and hash 255. Hex
        // digits may be of either case, but a 0x prefix stops the parse at the x.
        const auto [e1, c1] = std::from_chars(when.data(), when.data() + when.size(), cmd.count);
        const auto [e2, c2] = std::from_chars(hash.data(), hash.data() + hash.size(), cmd.hash, 16);
        if (when.empty() || c1 != std::errc() || e1 != when.data() + when.size() || hash.empty() || hash.size() > 16 ||
            c2 != std::errc() || e2 != hash.data() + hash.size()) {
            why = "check needs a retrace and a hash of up to 16 hex digits";
            return false;
        }
        cmd.kind = Command::Check;
        return true;
    }
    if (word == "shot") {
        if (rest.empty()) {
            why = "shot needs a file name";
            return false;
        }
        cmd.kind = Command::Shot;
        cmd.text = std::string(rest);
        return true;
    }
    why = "unknown command '" + std::string(word) + "'";
    return false;
}

}  // namespace

// Appends to script.commands and stops at the first bad line. The commands before that line stay
// in script, so use it only after a true result.
bool ParseScript(const std::string& text, const std::string& name, Script& script, std::string& error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line's place in
        // the file.
        ++number;
        std::string_view line(raw);
        // A '#' starts a comment wherever it stands, so no argument can contain one, not even a
        // shot's file name.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        Command cmd{};
        std::string why;
        if (!ParseLine(line, cmd, why)) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
        cmd.line = number;
        script.commands.push_back(std::move(cmd));
    }
    script.name = name;
    return true;
}

std::size_t Script::Checks() const {
    std::size_t n = 0;
    for (const Command& c : commands) n += c.kind == Command::Check;
    return n;
}

bool LoadScript(const std::string& path, Script& script, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the input script";
        return false;
    }
    std::ostringstream s;
    // An empty file sets the fail bit on s here, but its text is still empty and parses as a
    // script without commands.
    s << in.rdbuf();
    return ParseScript(s.str(), path, script, error);
}

// checks_ is counted from script_ after the move, so script_ must be declared before checks_:
// members are initialised in declaration order.
ScriptPlayer::ScriptPlayer(Script script) : script_(std::move(script)), checks_(script_.Checks()) {}

// A tap that ends the script is not done until its key has come up, hence the second test.
bool ScriptPlayer::Finished() const {
    return next_ >= script_.commands.size() && !upPending_;
}

// Searches from the command not yet completed, so checks that passed are not reported. After a
// difference it stays empty, as that message already explains the stop.
std::string ScriptPlayer::Unreached() const {
    if (!difference_.empty()) return {};
    for (std::size_t i = next_; i < script_.commands.size(); ++i) {
        const Command& c = script_.commands[i];
        if (c.kind == Command::Check)
            return script_.name + ":" + std::to_string(c.line) + ": the game ended before retrace " +
                   std::to_string(c.count) + " of the recording";
    }
    return {};
}

// An extended key sends E0h before both its codes, and bit 7 marks the release: make code 4Bh goes
// out as E0 4B, then E0 CB.
void ScriptPlayer::Press(const KeyCode& key, bool down, std::vector<std::uint8_t>& out) const {
    if (key.extended) out.push_back(0xE0);
    out.push_back(static_cast<std::uint8_t>(down ? key.make : key.make | 0x80));
}

// Runs commands until one has to wait, leaving next_ on it so that the next poll resumes there.
// Several commands can pass at one poll. Shots are only listed, so all those from one call show
// the same screen.
void ScriptPlayer::Step(const Moment& moment, std::vector<std::uint8_t>& scanCodes, std::vector<std::string>& shots) {
    if (!started_) {
        started_ = true;
        firstRetrace_ = moment.retrace;
    }
    if (!difference_.empty()) return;
    if (upPending_) {
        // The key stays down until a retrace start after the one it was pressed in, and nothing
        // else runs meanwhile. After the release the loop goes on in the same call, so the next
        // key can go down at once.
        if (!moment.atRetrace || moment.retrace <= tapRetrace_) return;
        Press(upKey_, false, scanCodes);
        upPending_ = false;
    }
    while (next_ < script_.commands.size()) {
        Command& cmd = script_.commands[next_];
        switch (cmd.kind) {
            case Command::Wait:
                // The end is fixed when the wait is first met: "wait 2" met at retrace 1 ends at
                // 3, and "wait 0" passes at once.
                if (!waiting_) {
                    waiting_ = true;
                    waitUntil_ = moment.retrace + cmd.count;
                }
                if (moment.retrace < waitUntil_) return;
                waiting_ = false;
                break;
            case Command::Down:
            case Command::Up:
                Press(cmd.key, cmd.kind == Command::Down, scanCodes);
                break;
            case Command::Tap:
                Press(cmd.key, true, scanCodes);
                upKey_ = cmd.key;
                upPending_ = true;
                tapRetrace_ = moment.retrace;
                // Advances here because the return skips the increment at the end of the loop;
                // without it the same tap would repeat.
                ++next_;
                return;
            case Command::Type: {
                const auto key = KeyForChar(cmd.text[typed_]);
                Press(*key, true, scanCodes);
                upKey_ = *key;
                upPending_ = true;
                tapRetrace_ = moment.retrace;
                // One character goes down per call, and typed_ keeps the place between calls. It
                // returns to 0 after the last, so the next type command starts at its first
                // character.
                if (++typed_ == cmd.text.size()) {
                    typed_ = 0;
                    ++next_;
                }
                return;
            }
            case Command::UntilGetch:
                if (!moment.waitingForKey) return;
                break;
            case Command::UntilPlay:
                if (!moment.gameKeyboard) return;
                break;
            case Command::UntilNormal:
                if (moment.gameKeyboard) return;
                break;
            case Command::Shot:
                shots.push_back(cmd.text);
                break;
            case Command::Check:
                // Recorded at retrace starts only.
                if (!moment.atRetrace) return;
                // A check does not wait for its retrace; the commands before it must arrive there
                // exactly. With the first poll at retrace 1, "check 70" holds only at 71, and only
                // if the trace lines added so far give its hash. On a mismatch next_ stays here,
                // so Finished() remains false and later calls send nothing.
                if (moment.retrace - firstRetrace_ != cmd.count || hash_.Value() != cmd.hash) {
                    difference_ = script_.name + ":" + std::to_string(cmd.line) +
                                  ": the game differs from the recording at retrace " + std::to_string(cmd.count);
                    return;
                }
                ++passed_;
                break;
        }
        ++next_;
    }
}

}  // namespace host
