// Input scripts: parsing, and running them at the session's poll points.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/replay/keys.h"
#include "host/replay/state_hash.h"

namespace host {

struct Command {
    enum Kind {
        Wait,
        Down,
        Up,
        Tap,
        Type,
        UntilGetch,
        UntilPlay,
        UntilNormal,
        Shot,
        Check,
        End,
        Entry,
        Scores,
        Table,
        Version
    } kind;
    std::uint64_t count = 0;   // wait; check, end: the retrace, counted as waits count; version: the number
    std::uint64_t hash = 0;    // check: the trace's state hash there
    std::uint64_t screen = 0;  // check: the screen's hash there, if hasScreen
    bool hasScreen = false;    // recordings before the screen was checked have the trace's hash alone
    std::uint64_t checks = 0;  // end: the checks the recording wrote
    KeyCode key{};             // down, up, tap
    std::string text;          // type: the characters; shot: the file; scores, table: the bytes
    TableEntry entry;          // entry: the table entry the game made
    int line = 0;              // line number in the script, from 1
};

// A checked script. Only its text is kept: each command is parsed again when
// it runs, so that a long script costs no more than its own size.
struct Script {
    std::string text;
    std::string name;  // the file, for messages

    std::vector<Command> Commands() const;
    std::size_t Checks() const;

    // What a recording says of itself: its checks, its end line, and whether
    // the end line agrees with the rest (a cut recording does not).
    struct Shape {
        std::size_t checks = 0;
        std::size_t screenChecks = 0;  // checks with the screen's hash: written by this version
        bool ended = false;            // the last command is an end line
        std::uint64_t waits = 0;       // the retraces its waits count up to the end line
        bool tables = false;           // it states a table the game read
        Command end{};
    };
    Shape Describe() const;
    // The score file the recorded game started with: nothing if the script
    // does not say (older recordings, hand-written scripts); an empty string
    // if it started with none.
    std::optional<std::string> StartingScores() const;
    // Whether the keys were recorded (by --record, or for an entry's replay)
    // rather than written by hand: it has checks, an end, or states a table.
    // A recording's shot lines name no files, and it plays on its own table.
    bool IsRecording() const;
    // The recording's format: 2 states every table the game read and hashes
    // them into its checks; 1 before that (and for hand-written scripts).
    unsigned Version() const;
    // For --verify: empty if the script is a whole recording (or one written
    // before recordings stated their end, which has checks of the trace
    // alone); else why it cannot be verified.
    std::string Unverifiable() const;
};

// Longest line and largest script read; past either, the script is refused.
// A score file's bytes (scores, table) may take a line of any length within
// the script's bound.
inline constexpr std::size_t kScriptLineBytes = 8 * 1024;
inline constexpr std::size_t kScriptBytes = 64 * 1024 * 1024;

// Parses script text. On a bad line returns false with error set to a message
// naming the file and line.
bool ParseScript(const std::string& text, const std::string& name, Script& script, std::string& error);
// Reads a script from a file or a pipe; false with a message naming the file
// (as name says, when given: the browser's scripts come from an address) if
// it cannot be read, is too large or has a bad line.
bool LoadScript(const std::string& path, Script& script, std::string& error, const std::string& name = {});

// Runs a script against the poll points of the machine.
class ScriptPlayer {
public:
    explicit ScriptPlayer(Script script);

    // Runs every command that may run at this point; appends scan codes and
    // returns the shot files to write now (in order). screen: what shows now,
    // for the checks that cover it.
    void Step(const Moment& moment, std::vector<std::uint8_t>& scanCodes, std::vector<std::string>& shots,
              const ScreenHash* screen = nullptr);

    bool Finished() const;
    // The script's end line was met where it said.
    bool Ended() const { return ended_; }

    // The game put an entry into a table; a script's entry line must meet it.
    void Announced(const TableEntry& entry) { announced_.push_back(entry); }
    // Meets the entry lines waiting for entries the game made since the last
    // poll: at the end of a run.
    void Settle();
    // The entries that held.
    const std::vector<TableEntry>& EntriesVerified() const { return verified_; }

    // The game is about to read its score file: the bytes the recorded game
    // read there, which the replay's own file must hold now; nothing when the
    // recording does not say.
    std::optional<std::string> TableReading();
    // The game read these bytes of its score file.
    void TableRead(const std::string& bytes);

    // Checks: the host hands over every trace line while Checking().
    std::size_t Checks() const { return checks_; }
    bool Checking() const { return checks_ > 0; }
    void Trace(std::string_view line) {
        if (shared_ == nullptr && checks_ > 0) hash_.Add(line);
    }
    // A recording that states its tables hashes what the host's own hash of
    // the run does (the starting scores, each trace line, each table read):
    // then its checks read that one, and no line is hashed twice.
    bool HashesAsTheHost() const { return tables_; }
    void ShareHash(const StateHash& hash) { shared_ = &hash; }
    // A check found the game different; the script stops there. Empty if not.
    const std::string& Difference() const { return difference_; }
    // The next check, if the game ended before it: the message to give. Empty if none.
    std::string Unreached() const;
    std::size_t ChecksPassed() const { return passed_; }
    const std::string& Name() const { return script_.name; }

private:
    void Press(const KeyCode& key, bool down, std::vector<std::uint8_t>& out) const;
    void Next();  // parses the command after cmd_, if there is one
    void Differs(const Command& cmd);
    void MeetEntries();  // the entries the game made against those the script expects

    Script script_;
    std::size_t at_ = 0;  // where the text after cmd_ starts
    int line_ = 0;        // lines read so far
    Command cmd_{};
    bool haveCmd_ = false;
    std::uint64_t waitUntil_ = 0;  // retrace number a running wait ends at
    bool waiting_ = false;
    bool upPending_ = false;  // a tap's key comes up at the next retrace start
    KeyCode upKey_{};
    std::size_t typed_ = 0;         // characters of a type command already tapped
    std::uint64_t tapRetrace_ = 0;  // retrace at which the tapped key went down
    bool started_ = false;
    std::uint64_t firstRetrace_ = 0;  // of the first poll point: checks count from it
    std::size_t checks_ = 0;
    std::size_t passed_ = 0;
    std::uint64_t elapsed_ = 0;  // retraces the waits run so far have counted
    std::deque<TableEntry> announced_;
    std::deque<std::pair<Command, std::uint64_t>> expected_;  // entry lines met, with the retrace they were due at
    std::vector<TableEntry> verified_;
    bool ended_ = false;
    bool tables_ = false;                 // the recording states the tables read, and its checks hash them
    std::deque<std::string> tableLines_;  // table lines met, not yet read by the game
    std::optional<std::string> handed_;   // the table handed for the read under way
    StateHash hash_;
    const StateHash* shared_ = nullptr;  // the host's, when it hashes the same
    std::string difference_;
};

// Writes the keys played as a script.
class ScriptRecorder {
public:
    // A byte handed over at retrace (counted from the first poll point);
    // inGetch: at a poll of a getch wait rather than at the retrace start.
    void Key(std::uint64_t retrace, std::uint8_t scanCode, bool inGetch = false);
    // The score file the game starts with, stated before the first key.
    void StartingScores(const std::string& bytes);
    // A table entry the game made at this retrace (counted the same way).
    void Entry(std::uint64_t retrace, const TableEntry& entry);
    // The bytes of the score file the game read at this retrace (counted the same way).
    void Table(std::uint64_t retrace, const std::string& bytes);
    // The game's state at this retrace start (counted the same way): the
    // trace's hash and the screen's.
    void Check(std::uint64_t retrace, std::uint64_t hash, std::uint64_t screen);
    // Whole or not at all, and only in place of a regular file, with its end
    // line: the recording stops at retrace end (counted the same way). False
    // with the reason in why.
    bool Save(const std::string& path, std::uint64_t end, std::string* why = nullptr) const;

private:
    void WaitFor(std::uint64_t retrace);

    std::string scores_;  // the script's scores line
    std::string text_;
    std::uint64_t checks_ = 0;
    std::uint64_t lastRetrace_ = 0;
    bool extended_ = false;
    bool inGetch_ = false;  // the last key went in at a getch wait of lastRetrace_
};

}  // namespace host
