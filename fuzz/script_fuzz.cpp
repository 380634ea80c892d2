// Feeds arbitrary bytes to the input scripts' parser and plays whatever it
// accepts at a run of poll points, as the session would, with a game that
// makes the entries and reads the tables the script states (or others). A
// bad script is refused with a message naming its line; a good one must
// never fault or hang, and when it plays to its end without a difference it
// must have played every key, shot, check and entry it holds.
//
// The input is the script's text, then optionally a NUL and the run: two
// bytes a poll point, taken over and over until the script is over (or a
// few thousand polls). Without them the run is kDefaultRun's.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/replay/keys.h"
#include "host/replay/script.h"
#include "host/replay/state_hash.h"

namespace {

constexpr std::size_t kMaxPolls = 4000;

// A poll point's second byte: where the game stands, and what it does
// before the next poll point.
enum : std::uint8_t {
    kWaiting = 1 << 0,     // blocked in getch (always so at a getch wait's poll)
    kGame = 1 << 1,        // the game's own keyboard handler
    kScreen = 1 << 2,      // the screen is handed over for the checks
    kTrace = 1 << 3,       // a frame's trace line
    kAnnounce = 1 << 4,    // the game makes the next entry the script states
    kStray = 1 << 5,       // the game makes another entry than the script states
    kTable = 1 << 6,       // the game reads the table the player hands it
    kOtherTable = 1 << 7,  // the game reads a table of its own
};

// First byte: 0 is a poll of a getch wait at the same retrace; 1 to EFh, a
// retrace start that many retraces on; F0h to FFh, 2^16 to 2^31 retraces on
// (a long wait, not a believable game).
constexpr std::uint8_t kDefaultRun[] = {
    1, kGame | kTrace,
    1, kGame | kTrace | kScreen,
    0, kWaiting | kAnnounce | kTable,
    1, kWaiting | kTrace,
    0, kWaiting,
    1, kTrace | kAnnounce | kTable,
    1, 0,
    2, kGame,
};

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "script_fuzz: %s\n", what);
        std::abort();
    }
}

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The lines with a command: every one of them must parse in an accepted script.
std::size_t CommandLines(std::string_view text) {
    std::size_t n = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line = line.substr(0, line.find('#'));
        n += line.find_first_not_of(" \t\r") != std::string_view::npos;
    }
    return n;
}

// Scan codes in one poll: an E0h prefix always has its key after it.
void CheckCodes(const std::vector<std::uint8_t>& codes, std::size_t from) {
    for (std::size_t i = from; i < codes.size(); ++i) {
        if (codes[i] != 0xE0) continue;
        Check(i + 1 < codes.size(), "an E0h prefix without its key");
        Check(codes[i + 1] != 0xE0, "two E0h prefixes in a row");
    }
}

// The scan code bytes a command hands over, downs and ups.
std::size_t KeyBytes(const host::Command& cmd) {
    const std::size_t press = cmd.key.extended ? 2 : 1;
    switch (cmd.kind) {
        case host::Command::Down:
        case host::Command::Up:
            return press;
        case host::Command::Tap:
            return 2 * press;
        case host::Command::Type: {
            std::size_t n = 0;
            for (char c : cmd.text) n += host::KeyForChar(c)->extended ? 4 : 2;
            return n;
        }
        default:
            return 0;
    }
}

std::uint8_t screenBytes[host::kScreenBytes];
std::uint8_t dacBytes[host::kDacBytes];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* chars = reinterpret_cast<const char*>(data);
    const std::size_t textSize = std::find(chars, chars + size, '\0') - chars;
    const std::string text(chars, textSize);
    const std::uint8_t* run = data + std::min(textSize + 1, size);
    std::size_t runSize = (size - std::min(textSize + 1, size)) & ~std::size_t{1};
    if (runSize == 0) {
        run = kDefaultRun;
        runSize = sizeof kDefaultRun;
    }

    host::Script script;
    std::string error;
    if (!host::ParseScript(text, "fuzz", script, error)) {
        Check(StartsWith(error, "fuzz:"), "a refusal that does not name the script");
        const long line = std::strtol(error.c_str() + 5, nullptr, 10);
        Check(line >= 1 && static_cast<std::size_t>(line) <=
                               static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n') + 1),
              "a refusal that names no line of the script");
        return 0;
    }

    // What the accepted script holds, and what playing all of it hands over.
    const std::vector<host::Command> commands = script.Commands();
    Check(commands.size() == CommandLines(text), "an accepted line that does not parse");
    std::size_t keyBytes = 0, shotLines = 0, checkLines = 0;
    std::vector<host::TableEntry> entries;
    bool statesScores = false;
    int lastLine = 0;
    for (const host::Command& cmd : commands) {
        Check(cmd.line > lastLine, "commands out of line order");
        lastLine = cmd.line;
        keyBytes += KeyBytes(cmd);
        switch (cmd.kind) {
            case host::Command::Shot:
                ++shotLines;
                break;
            case host::Command::Check:
                ++checkLines;
                break;
            case host::Command::Entry:
                entries.push_back(cmd.entry);
                break;
            case host::Command::Scores:
                statesScores = true;
                break;
            default:
                break;
        }
    }
    Check(script.Checks() == checkLines, "Checks() miscounts");
    const host::Script::Shape shape = script.Describe();
    Check(shape.checks == checkLines && shape.screenChecks <= shape.checks, "Describe() miscounts the checks");
    Check(shape.ended == (!commands.empty() && commands.back().kind == host::Command::End),
          "Describe() mistakes the end line");
    const std::optional<std::string> scores = script.StartingScores();
    Check(!scores || statesScores, "starting scores from a script without a scores line");
    const unsigned version = script.Version();
    Check(version == 1 || version == 2, "a version this game does not read");
    (void)script.IsRecording();
    if (const std::string why = script.Unverifiable(); !why.empty())
        Check(StartsWith(why, "fuzz"), "an unverifiable script not named");

    host::ScriptPlayer player(script);
    Check(player.Checks() == checkLines, "the player miscounts the checks");
    std::vector<std::uint8_t> scanCodes;
    std::vector<std::string> shots;
    std::size_t announced = 0;
    std::string lastTable = scores.value_or(std::string());
    std::string difference;
    std::uint64_t retrace = 1;
    const host::Screen screen{screenBytes, dacBytes, 0x13};
    for (std::size_t poll = 0; poll < kMaxPolls; ++poll) {
        const std::size_t at = 2 * poll % runSize;
        const bool over = player.Finished() || !player.Difference().empty();
        if (over && 2 * poll >= runSize) break;
        const std::uint8_t step = run[at], what = run[at + 1];
        if (step >= 0xF0)
            retrace += std::uint64_t{1} << (step - 0xE0);
        else
            retrace += step;
        const bool atRetrace = step != 0 || poll == 0;
        const host::Moment moment{retrace, host::RetraceStartNs(retrace) + (atRetrace ? 0 : host::kSyncNs), atRetrace,
                                  !atRetrace || (what & kWaiting) != 0, (what & kGame) != 0};
        const std::size_t codesBefore = scanCodes.size(), shotsBefore = shots.size();
        const host::ScreenHash screenHash(screen);
        player.Step(moment, scanCodes, shots, (what & kScreen) ? &screenHash : nullptr);
        CheckCodes(scanCodes, codesBefore);
        if (over) {
            Check(scanCodes.size() == codesBefore && shots.size() == shotsBefore,
                  "keys or shots after the script was over");
        }
        Check(difference.empty() || player.Difference() == difference, "a difference that changed");
        difference = player.Difference();
        Check(difference.empty() || StartsWith(difference, "fuzz"), "a difference that does not name the script");

        // The game runs on to the next poll point.
        if ((what & kTrace) && player.Checking())
            player.Trace("{\"retrace\":" + std::to_string(retrace) + ",\"IsPlay\":" + std::to_string(what & 3) + "}");
        if ((what & kAnnounce) && announced < entries.size()) player.Announced(entries[announced++]);
        if (what & kStray) {
            // The entry the script states next, or near it.
            host::TableEntry entry = announced < entries.size() ? entries[announced++] : host::TableEntry{1, 0, ""};
            if (what & kWaiting)
                entry.name += 'X';
            else
                ++entry.score;
            player.Announced(entry);
        }
        if (what & (kTable | kOtherTable)) {
            const std::optional<std::string> handed = player.TableReading();
            if (handed) lastTable = *handed;
            const std::string read = (what & kOtherTable) ? lastTable + "?" : lastTable;
            const bool playing = !player.Finished();
            player.TableRead(read);
            // A recording that states its tables does not pass for a game that read another.
            if (version == 2 && playing && read != handed)
                Check(!player.Difference().empty(), "a table read that the recording does not state");
        }
        Check(difference.empty() || player.Difference() == difference, "a difference that changed");
        difference = player.Difference();
    }
    player.Settle();
    Check(difference.empty() || player.Difference() == difference, "a difference that changed in Settle");
    const std::string unreached = player.Unreached();
    Check(unreached.empty() || StartsWith(unreached, "fuzz"), "an unreached check that does not name the script");
    Check(player.ChecksPassed() <= checkLines, "more checks passed than the script holds");
    const std::vector<host::TableEntry>& verified = player.EntriesVerified();
    Check(verified.size() <= entries.size() && std::equal(verified.begin(), verified.end(), entries.begin()),
          "entries verified that the script does not state, in its order");
    Check(shots.size() <= shotLines, "more shots than the script holds");
    // A check or an end line that differs stops the script there: nothing
    // after it has been played, not even in the same poll.
    if (StartsWith(player.Difference(), "fuzz:")) {
        const int line = std::atoi(player.Difference().c_str() + 5);
        const auto at =
            std::find_if(commands.begin(), commands.end(), [&](const host::Command& cmd) { return cmd.line == line; });
        if (at != commands.end() && (at->kind == host::Command::Check || at->kind == host::Command::End)) {
            std::size_t keysBefore = 0, shotsBefore = 0, checksBefore = 0;
            for (auto cmd = commands.begin(); cmd != at; ++cmd) {
                keysBefore += KeyBytes(*cmd);
                shotsBefore += cmd->kind == host::Command::Shot;
                checksBefore += cmd->kind == host::Command::Check;
            }
            Check(scanCodes.size() <= keysBefore, "keys after the line that differs");
            Check(shots.size() <= shotsBefore, "shots after the line that differs");
            Check(player.ChecksPassed() <= checksBefore, "checks passed after the line that differs");
        }
    }
    if (player.Finished() && player.Difference().empty()) {
        // Played to its end: all of it.
        Check(scanCodes.size() == keyBytes, "a finished script that did not hand over all its keys");
        Check(shots.size() == shotLines, "a finished script that did not take all its shots");
        Check(player.ChecksPassed() == checkLines, "a finished script that did not pass all its checks");
        Check(verified.size() == entries.size(), "a finished script with an entry not met");
        Check(unreached.empty(), "a finished script with something unreached");
    }
    return 0;
}
