// Input scripts: one command a line, run at the session's poll points.
#include "host/replay/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace host {
namespace {

// Only the ends of the view move, so the result still points into the caller's text, which Fields
// and the entry command rely on. Dropping '\r' lets files with CRLF line ends parse.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The words of s, split at blanks.
std::vector<std::string_view> Fields(std::string_view s) {
    std::vector<std::string_view> fields;
    // Trimming on each turn means a run of blanks makes no empty field. It also means s starts
    // with a word here, so gap is at least 1 and the loop comes to an end.
    while (!(s = Trim(s)).empty()) {
        const auto gap = std::min(s.find_first_of(" \t"), s.size());
        fields.push_back(s.substr(0, gap));
        s.remove_prefix(gap);
    }
    return fields;
}

// A whole number in base 10, or of up to 16 hex digits in base 16.
bool Whole(std::string_view s, std::uint64_t& value, int base) {
    if (s.empty() || (base == 16 && s.size() > 16)) return false;
    // from_chars takes no sign for an unsigned value and no "0x", and reports overflow through ec;
    // the test of end refuses "12x". In that last case value has already been written, so callers
    // must go by the result alone.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, base);
    return ec == std::errc() && end == s.data() + s.size();
}

// Expects a trimmed line that is not empty, and a cmd freshly made: each command sets only the
// fields it uses, and scores and table append to text. On false, why holds the message and cmd may
// be half filled, so callers drop it. Loading and playing both parse through here, so a line means
// the same to each.
bool ParseLine(std::string_view line, Command& cmd, std::string& why) {
    const auto space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view rest = space == std::string_view::npos ? std::string_view() : Trim(line.substr(space));
    // Shared by down, up and tap; cmd is touched only once the key is known.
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
        // Step uses the result of KeyForChar without testing it and reads the text's first
        // character at once, so a character without a key and an empty text must both be refused
        // here.
        for (char c : rest) {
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
        // check RETRACE HASH [SCREEN]: the retrace counted as waits count, the
        // trace's state hash and the screen's in hex.
        const auto fields = Fields(rest);
        std::uint64_t screen = 0;
        if ((fields.size() != 2 && fields.size() != 3) || !Whole(fields[0], cmd.count, 10) ||
            !Whole(fields[1], cmd.hash, 16) || (fields.size() == 3 && !Whole(fields[2], screen, 16))) {
            why = "check needs a retrace and one or two hashes of up to 16 hex digits";
            return false;
        }
        cmd.kind = Command::Check;
        cmd.screen = screen;
        cmd.hasScreen = fields.size() == 3;
        return true;
    }
    if (word == "scores" || word == "table") {
        // scores HEX | scores none: the score file the recorded game started
        // with; table HEX | table none: the bytes of it the game read there.
        cmd.kind = word == "scores" ? Command::Scores : Command::Table;
        // The text stays empty but the kind is set, so StartingScores can tell "scores none",
        // which gives a value, from a script with no scores line, which gives nothing.
        if (rest == "none") return true;
        if (rest.empty() || rest.size() % 2 != 0 ||
            rest.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
            why = std::string(word) + " needs none or the file's bytes in lower-case hex";
            return false;
        }
        // The tests above leave only whole pairs of hex digits, so Whole cannot fail here. "0aff"
        // adds the bytes 0x0A and 0xFF.
        for (std::size_t i = 0; i < rest.size(); i += 2) {
            std::uint64_t byte = 0;
            Whole(rest.substr(i, 2), byte, 16);
            cmd.text += static_cast<char>(byte);
        }
        return true;
    }
    if (word == "version") {
        // version N: the recording's format, if later than the first.
        if (!Whole(rest, cmd.count, 10) || cmd.count != 2) {
            why = "version must be 2 (this game reads recordings of versions 1 and 2)";
            return false;
        }
        cmd.kind = Command::Version;
        return true;
    }
    if (word == "entry") {
        // entry LEVEL SCORE "NAME": a table entry the game made, as it says it.
        const auto fields = Fields(rest);
        std::uint64_t level = 0, score = 0;
        // The name runs from the third field to the end of the line, because Fields also splits at
        // blanks inside the quotes. In 1 3500 "BOB SMITH" the third field starts at offset 7, and
        // the rest from there is the whole quoted name. The subtraction holds only while the
        // fields are views into rest.
        const std::string_view name =
            fields.size() >= 3 ? rest.substr(static_cast<std::size_t>(fields[2].data() - rest.data())) : "";
        // The size test stops a single quote mark from serving as both ends; two marks with
        // nothing between them are an empty name.
        const bool quoted = name.size() >= 2 && name.front() == '"' && name.back() == '"' &&
                            name.substr(1, name.size() - 2).find('"') == std::string_view::npos;
        if (fields.size() < 3 || !Whole(fields[0], level, 10) || !Whole(fields[1], score, 10) || !quoted) {
            why = "entry needs a level, a score and a name in quotes";
            return false;
        }
        // These limits keep the casts below from losing anything, and match the upper limits that
        // replay file names are read with.
        if (level > 0xFFFF || score > 0x7FFFFFFF) {
            why = "entry needs a level and a score the game could have";
            return false;
        }
        cmd.kind = Command::Entry;
        cmd.entry = {static_cast<unsigned>(level), static_cast<long>(score),
                     std::string(name.substr(1, name.size() - 2))};
        return true;
    }
    if (word == "end") {
        // end RETRACES CHECKS: where the recording stops, and the checks it wrote.
        const auto fields = Fields(rest);
        // Unverifiable compares both numbers with what the script holds, and Step compares the
        // first with the retrace at which the line is reached.
        if (fields.size() != 2 || !Whole(fields[0], cmd.count, 10) || !Whole(fields[1], cmd.checks, 10)) {
            why = "end needs the retraces and the checks of the recording";
            return false;
        }
        cmd.kind = Command::End;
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

namespace {

// The next line with a command from text[at], trimmed of its comment and
// blanks; false at the end. number counts every line read.
bool NextLine(const std::string& text, std::size_t& at, int& number, std::string_view& line) {
    // A last line without a newline leaves at one past the size, which is why this tests with <
    // and not for equality. The line handed out is a view into text, so text must outlive it;
    // number has to start at 0 for the first line to be 1.
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        line = std::string_view(text).substr(at, end - at);
        at = end + 1;
        ++number;
        // Cut before trimming, so that a line holding only a comment ends up empty and is skipped,
        // though still counted.
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (!line.empty()) return true;
    }
    return false;
}

// Parses every command and drops it again, so a bad last line is reported before anything is
// played, and only one parsed command is in memory at a time.
bool Check(const std::string& text, const std::string& name, std::string& error) {
    std::size_t at = 0;
    int number = 0;
    std::string_view line;
    while (NextLine(text, at, number, line)) {
        Command cmd{};
        std::string why;
        if (!ParseLine(line, cmd, why)) {
            error = name + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseScript(const std::string& text, const std::string& name, Script& script, std::string& error) {
    // The script is written only after the whole text has passed, so a refused text leaves the
    // caller's script as it was.
    if (!Check(text, name, error)) return false;
    script.text = text;
    script.name = name;
    return true;
}

// Calls each(cmd) for every command of the text, numbered, until it returns false.
template <typename Each>
void ForEachCommand(const std::string& text, Each each) {
    std::size_t at = 0;
    int number = 0;
    std::string_view line;
    while (NextLine(text, at, number, line)) {
        // A fresh command for each line keeps fields of the last one from leaking in, and lets
        // Commands move out of the one it is handed.
        Command cmd{};
        std::string why;
        if (!ParseLine(line, cmd, why)) continue;
        cmd.line = number;
        if (!each(cmd)) return;
    }
}

std::vector<Command> Script::Commands() const {
    std::vector<Command> commands;
    ForEachCommand(text, [&](Command& cmd) {
        commands.push_back(std::move(cmd));
        return true;
    });
    return commands;
}

std::size_t Script::Checks() const {
    // Counted line by line, so that a long script is never held parsed.
    std::size_t n = 0;
    ForEachCommand(text, [&](const Command& cmd) {
        n += cmd.kind == Command::Check;
        return true;
    });
    return n;
}

std::optional<std::string> Script::StartingScores() const {
    std::optional<std::string> scores;
    ForEachCommand(text, [&](const Command& cmd) {
        if (cmd.kind == Command::Scores) scores = cmd.text;
        // Stops at the first scores line; a later one has no effect.
        return !scores;
    });
    return scores;
}

Script::Shape Script::Describe() const {
    Shape shape;
    ForEachCommand(text, [&](const Command& cmd) {
        // Set anew at every command, so it is true at the end only if the end line is the last
        // command. A wait after the end line makes it false again.
        shape.ended = cmd.kind == Command::End;
        if (shape.ended) shape.end = cmd;
        if (cmd.kind == Command::Wait) shape.waits += cmd.count;
        shape.tables = shape.tables || cmd.kind == Command::Table;
        if (cmd.kind == Command::Check) {
            ++shape.checks;
            shape.screenChecks += cmd.hasScreen;
        }
        return true;
    });
    return shape;
}

bool Script::IsRecording() const {
    bool recorded = false;
    ForEachCommand(text, [&](const Command& cmd) {
        // Waits, keys, typed text, until, shot and entry lines do not make a script a recording on
        // their own. The walk stops at the first command that does.
        recorded = cmd.kind == Command::Check || cmd.kind == Command::End || cmd.kind == Command::Scores ||
                   cmd.kind == Command::Table || cmd.kind == Command::Version;
        return !recorded;
    });
    return recorded;
}

unsigned Script::Version() const {
    unsigned version = 1;
    ForEachCommand(text, [&](const Command& cmd) {
        if (cmd.kind == Command::Version) version = static_cast<unsigned>(cmd.count);
        // Goes on while no version line has been met, so a script without one is read to its end.
        return version == 1;
    });
    return version;
}

// An empty result means that the recording is complete enough to verify; otherwise it is the
// message to show. The order counts: the missing version is reported before a missing or wrong end
// line.
std::string Script::Unverifiable() const {
    const Shape shape = Describe();
    const unsigned version = Version();
    // Only a recording of version 2 states the tables; the version line is
    // what makes its checks count them.
    if (shape.tables && version < 2) return name + ": the recording states the tables it read but not its version";
    if (!shape.ended) {
        if (shape.checks == 0) return name + " has no checks to verify (scripts written by --record have them)";
        // Recordings of the trace's hash alone were written before the end
        // line; one of version 2 never was.
        if (shape.screenChecks == 0 && version < 2) return {};
        return name + ": the recording is cut short: it has no end line";
    }
    // With waits of 60 and 40 and two checks, the end line must say 100 and 2. If the wait of 40
    // were lost, the script would hold 60 and be refused.
    if (shape.end.count != shape.waits || shape.end.checks != shape.checks)
        return name + ": the recording is cut short: its end line says " + std::to_string(shape.end.count) +
               " retraces and " + std::to_string(shape.end.checks) + " checks, it holds " +
               std::to_string(shape.waits) + " and " + std::to_string(shape.checks);
    return {};
}

bool LoadScript(const std::string& path, Script& script, std::string& error, const std::string& name) {
    const std::string& shown = name.empty() ? path : name;
    // Read in bounded pieces: /dev/zero or an endless pipe meets a bound,
    // never the end of memory.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // A directory can be opened for reading, so it has to be turned away by its mode.
    if (fd < 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // The message is built before the close, which may change errno.
        error = shown + ": cannot read the input script: " + std::strerror(fd < 0 ? errno : EISDIR);
        if (fd >= 0) ::close(fd);
        return false;
    }
    std::string text;
    // The size is only a hint for the allocation: pipes and devices are left out, and a file
    // beyond the limit reserves nothing. The loop below counts the bytes that really arrive.
    if (S_ISREG(st.st_mode) && st.st_size > 0 && static_cast<std::size_t>(st.st_size) <= kScriptBytes)
        text.reserve(static_cast<std::size_t>(st.st_size));
    std::size_t lineStart = 0;
    int lines = 1;
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        // A signal that interrupts the read is no failure; the same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = shown + ": cannot read the input script: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        // Tested before the append, so text never grows beyond kScriptBytes.
        if (text.size() + static_cast<std::size_t>(n) > kScriptBytes) {
            error = shown + ": the input script is larger than " + std::to_string(kScriptBytes >> 20) + " MiB";
            ::close(fd);
            return false;
        }
        const std::size_t from = text.size();
        text.append(piece, static_cast<std::size_t>(n));
        // Runs one step past the last byte: that turn measures the line not yet ended, so a stream
        // without newlines is stopped by the line limit, not only by the limit for the whole
        // script. Earlier pieces were already searched, so the scan starts at from, while
        // lineStart and lines carry over between pieces.
        for (std::size_t i = from; i <= text.size(); ++i) {
            const bool end = i == text.size();
            if (!end && text[i] != '\n') continue;
            const std::string_view start = std::string_view(text).substr(lineStart, 7);
            // These lines hold a score file at two digits a byte, so only the limit for the whole
            // script bounds them. The word must stand at the very start of the line to count;
            // seven characters are just enough for "scores ".
            const bool data = start.rfind("scores ", 0) == 0 || start.rfind("table ", 0) == 0;
            if (i - lineStart > kScriptLineBytes && !data) {
                error = shown + ":" + std::to_string(lines) + ": the line is longer than " +
                        std::to_string(kScriptLineBytes) + " bytes";
                ::close(fd);
                return false;
            }
            if (end) break;
            lineStart = i + 1;
            ++lines;
        }
    }
    ::close(fd);
    if (!Check(text, shown, error)) return false;
    script.text = std::move(text);
    script.name = shown;
    return true;
}

// Members are set up in the order the class declares them, so script_ must stay declared before
// checks_ and tables_, which are computed from it.
ScriptPlayer::ScriptPlayer(Script script)
    : script_(std::move(script)), checks_(script_.Checks()), tables_(script_.Version() >= 2) {
    // A recording that states its tables counts the one it started with too.
    if (tables_) hash_.Add(script_.StartingScores().value_or(std::string()));
    // Loads the first command, so that Step, Finished and Unreached find cmd_ and haveCmd_ in
    // their normal state from the start.
    Next();
}

// Step queues the bytes of each table line it passes; this hands out the oldest and keeps a copy
// in handed_, against which TableRead compares what the game read. It must therefore be called
// before TableRead for the same reading. It gives nothing while no table line is queued.
std::optional<std::string> ScriptPlayer::TableReading() {
    handed_.reset();
    if (tableLines_.empty()) return std::nullopt;
    handed_ = std::move(tableLines_.front());
    tableLines_.pop_front();
    return handed_;
}

void ScriptPlayer::TableRead(const std::string& bytes) {
    // A version 1 script states no tables, so its readings are neither hashed nor compared.
    if (!tables_) return;
    // With shared_ set, the checks in Step compare that hash instead, and the bytes are not added
    // here.
    if (shared_ == nullptr) hash_.Add(bytes);
    // The game met the table the recorded game read, or the replay is not that game.
    if (difference_.empty() && !Finished() && (!handed_ || *handed_ != bytes))
        difference_ = script_.name + ": the game read a score file the recording does not state (line " +
                      std::to_string(line_) + ")";
    // Cleared so that one table line can answer for one reading only.
    handed_.reset();
}

std::string ScriptPlayer::Unreached() const {
    // Nothing to add if a difference is already known, or if every check has passed and no text is
    // left.
    if (!difference_.empty() || (checks_ == passed_ && !(haveCmd_ || at_ < script_.text.size()))) return {};
    // The current command first, then the text after it.
    Command cmd = cmd_;
    bool have = haveCmd_;
    // Copies of the position and line number let this read ahead while the player itself stays
    // where it is.
    std::size_t at = at_;
    int line = line_;
    std::string_view text;
    for (;;) {
        if (have && cmd.kind == Command::Entry)
            return script_.name + ":" + std::to_string(cmd.line) + ": the game made no such entry";
        if (have && (cmd.kind == Command::Check || cmd.kind == Command::End))
            return script_.name + ":" + std::to_string(cmd.line) + ": the game ended before retrace " +
                   std::to_string(cmd.count) + " of the recording";
        have = false;
        while (!have && NextLine(script_.text, at, line, text)) {
            std::string why;
            cmd = Command{};
            have = ParseLine(text, cmd, why);
            cmd.line = line;
        }
        // What was left held only commands such as waits and keys, which do not state anything
        // about the game.
        if (!have) return {};
    }
}

void ScriptPlayer::Next() {
    std::string_view line;
    haveCmd_ = false;
    while (NextLine(script_.text, at_, line_, line)) {
        cmd_ = Command{};
        std::string why;
        // The text was checked when it was read: a line that fails now was
        // refused then.
        if (ParseLine(line, cmd_, why)) {
            cmd_.line = line_;
            haveCmd_ = true;
            return;
        }
    }
}

void ScriptPlayer::Differs(const Command& cmd) {
    difference_ =
        script_.name + ":" + std::to_string(cmd.line) +
        (cmd.kind == Command::Entry ? std::string(": the game made no such entry")
                                    : ": the game differs from the recording at retrace " + std::to_string(cmd.count));
}

void ScriptPlayer::MeetEntries() {
    // The two queues are matched strictly in order, and either may run ahead of the other. If the
    // game has announced BOB and ANN while the script has only reached BOB, BOB is verified and
    // ANN waits for the next entry line. A mismatch sets difference_, which ends the loop.
    while (difference_.empty() && !expected_.empty() && !announced_.empty()) {
        if (announced_.front() == expected_.front().first.entry)
            verified_.push_back(announced_.front());
        else
            Differs(expected_.front().first);
        announced_.pop_front();
        expected_.pop_front();
    }
}

void ScriptPlayer::Settle() {
    // Pairs that can still meet are matched first; whatever stays queued then counts as missing at
    // once, without the due time that Step allows. Only the first difference found is kept.
    MeetEntries();
    if (difference_.empty() && !tableLines_.empty())
        difference_ = script_.name + ": the game did not read the score file where the recording did";
    if (difference_.empty() && !expected_.empty()) Differs(expected_.front().first);
}

bool ScriptPlayer::Finished() const {
    // Next runs as soon as a tap's key goes down, so the commands can be used up while that key
    // still has to be released.
    return !haveCmd_ && !upPending_;
}

void ScriptPlayer::Press(const KeyCode& key, bool down, std::vector<std::uint8_t>& out) const {
    // A release is the make code with its top bit set: 0x1E goes down and 0x9E comes up. An
    // extended key has the prefix before both, as in 0xE0 0x48 and 0xE0 0xC8.
    if (key.extended) out.push_back(0xE0);
    out.push_back(static_cast<std::uint8_t>(down ? key.make : key.make | 0x80));
}

void ScriptPlayer::Step(const Moment& moment, std::vector<std::uint8_t>& scanCodes, std::vector<std::string>& shots,
                        const ScreenHash* screen) {
    // Checks, entries and the end line count retraces from the first poll, not from the caller's
    // zero.
    if (!started_) {
        started_ = true;
        firstRetrace_ = moment.retrace;
    }
    if (!difference_.empty()) return;
    MeetEntries();
    // An entry is made in the retrace its keys went in: by the next one it is due.
    if (difference_.empty() && !expected_.empty() && moment.retrace - firstRetrace_ > expected_.front().second)
        Differs(expected_.front().first);
    if (!difference_.empty()) return;
    if (upPending_) {
        // The release needs the start of a later retrace than the press, so the key is held across
        // at least one. Until then no other command runs; afterwards the same poll goes on with
        // the next one.
        if (!moment.atRetrace || moment.retrace <= tapRetrace_) return;
        Press(upKey_, false, scanCodes);
        upPending_ = false;
    }
    // Runs as many commands as this poll allows. A break moves on to the next command at once, so
    // a down and an up with no wait between them go into the same batch of scan codes. A return
    // before Next keeps the command, which is tried again at the next poll.
    while (haveCmd_) {
        Command& cmd = cmd_;
        switch (cmd.kind) {
            case Command::Wait:
                // The target is fixed when the wait is first reached: a wait of 5 met at retrace
                // 100 ends at 105. Without waiting_, each poll would push the target further away.
                if (!waiting_) {
                    waiting_ = true;
                    // A wait longer than time itself never ends.
                    waitUntil_ = moment.retrace + std::min(cmd.count, UINT64_MAX - moment.retrace);
                }
                if (moment.retrace < waitUntil_) return;
                waiting_ = false;
                // Adds the script's own count and not the retraces seen, which may be more if no
                // poll fell on the target.
                elapsed_ += cmd.count;
                break;
            case Command::Down:
            case Command::Up:
                Press(cmd.key, cmd.kind == Command::Down, scanCodes);
                break;
            case Command::Tap:
                Press(cmd.key, true, scanCodes);
                // Copied before Next, because cmd refers to cmd_, which Next overwrites.
                upKey_ = cmd.key;
                upPending_ = true;
                tapRetrace_ = moment.retrace;
                Next();
                return;
            case Command::Type: {
                // typed_ is the position in the text between polls: one character is pressed here,
                // and the next only after its release. It returns to 0 after the last one, ready
                // for another type command.
                const auto key = KeyForChar(cmd.text[typed_]);
                Press(*key, true, scanCodes);
                upKey_ = *key;
                upPending_ = true;
                tapRetrace_ = moment.retrace;
                if (++typed_ == cmd.text.size()) {
                    typed_ = 0;
                    Next();
                }
                return;
            }
            case Command::UntilGetch:
                // If the state already holds when the line is reached, the script passes it in the
                // same poll.
                if (!moment.waitingForKey) return;
                break;
            case Command::UntilPlay:
                if (!moment.gameKeyboard) return;
                break;
            case Command::UntilNormal:
                if (moment.gameKeyboard) return;
                break;
            case Command::Version:
                break;
            case Command::Table:
                // Said after the keys before it: the game reads the file
                // between this poll and the next.
                tableLines_.push_back(cmd.text);
                break;
            case Command::Scores:  // taken before the game starts
                break;
            case Command::Shot:
                shots.push_back(cmd.text);
                break;
            case Command::Check:
                // Recorded at retrace starts only.
                if (!moment.atRetrace) return;
                // A check does not wait for its retrace: arriving early is a difference just as
                // arriving late is, so the commands before it must lead exactly there. A check
                // with a screen hash also fails if the caller passed no screen.
                if (moment.retrace - firstRetrace_ != cmd.count ||
                    (shared_ != nullptr ? shared_->Value() : hash_.Value()) != cmd.hash ||
                    (cmd.hasScreen && (screen == nullptr || screen->Value() != cmd.screen))) {
                    Differs(cmd);
                    return;
                }
                ++passed_;
                break;
            case Command::Entry:
                // The game says it after the keys before it, between two
                // polls: the script goes on, and the two are met as they come.
                expected_.push_back({cmd, elapsed_});
                // The game may have announced the entry before the script got to this line, so the
                // two are matched straight away.
                MeetEntries();
                if (!difference_.empty()) return;
                break;
            case Command::End:
                // At any poll point: a recording may stop in a getch wait.
                if (moment.retrace - firstRetrace_ != cmd.count) {
                    Differs(cmd);
                    return;
                }
                ended_ = true;
                break;
        }
        Next();
    }
}

}  // namespace host
