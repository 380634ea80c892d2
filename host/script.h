// Input scripts: parsing, and running them at the host's poll points.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/keys.h"

namespace host {

struct Command {
    enum Kind { Wait, Down, Up, Tap, Type, UntilGetch, UntilPlay, UntilNormal, Shot } kind;
    std::uint64_t count = 0;  // wait
    KeyCode key{};            // down, up, tap
    std::string text;         // type: the characters; shot: the file
    int line = 0;             // line number in the script, from 1
};

struct Script {
    std::vector<Command> commands;
};

// Parses script text. On a bad line returns false with error set to a message
// naming the file and line.
bool ParseScript(const std::string& text, const std::string& name, Script& script, std::string& error);
bool LoadScript(const std::string& path, Script& script, std::string& error);

// Runs a script against the poll points of the machine.
class ScriptPlayer {
public:
    explicit ScriptPlayer(Script script);

    // Runs every command that may run at this point; appends scan codes and
    // returns the shot files to write now (in order).
    void Step(const Moment& moment, std::vector<std::uint8_t>& scanCodes, std::vector<std::string>& shots);

    bool Finished() const;

private:
    void Press(const KeyCode& key, bool down, std::vector<std::uint8_t>& out) const;

    Script script_;
    std::size_t next_ = 0;
    std::uint64_t waitUntil_ = 0;  // retrace number a running wait ends at
    bool waiting_ = false;
    bool upPending_ = false;  // a tap's key comes up at the next retrace start
    KeyCode upKey_{};
    std::size_t typed_ = 0;         // characters of a type command already tapped
    std::uint64_t tapRetrace_ = 0;  // retrace at which the tapped key went down
};

// Writes the keys played in the window as a script.
class ScriptRecorder {
public:
    // A byte handed over at retrace (counted from the first poll point);
    // inGetch: at a poll of a getch wait rather than at the retrace start.
    void Key(std::uint64_t retrace, std::uint8_t scanCode, bool inGetch = false);
    bool Save(const std::string& path) const;

private:
    std::string text_;
    std::uint64_t lastRetrace_ = 0;
    bool extended_ = false;
    bool inGetch_ = false;  // the last key went in at a getch wait of lastRetrace_
};

}  // namespace host
