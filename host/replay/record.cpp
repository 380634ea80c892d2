// The keys played, written as an input script.
#include <algorithm>
#include <cstdio>

#include "host/atomic_file.h"
#include "host/replay/script.h"

namespace host {

void ScriptRecorder::Key(std::uint64_t retrace, std::uint8_t scanCode, bool inGetch) {
    if (scanCode == 0xE0) {
        extended_ = true;
        return;
    }
    const KeyCode key{static_cast<std::uint8_t>(scanCode & 0x7F), extended_};
    extended_ = false;
    const std::string_view name = KeyName(key);
    if (name.empty()) return;  // a script cannot say it; the replay goes without
    WaitFor(retrace);
    // A wait ends at the retrace start; a key that went in later, in getch,
    // must wait for getch again or the program would meet it elsewhere.
    if (inGetch && !inGetch_) text_ += "until getch\n";
    inGetch_ = inGetch;
    text_ += (scanCode & 0x80) ? "up " : "down ";
    text_ += name;
    text_ += '\n';
}

void ScriptRecorder::WaitFor(std::uint64_t retrace) {
    if (retrace > lastRetrace_) {
        text_ += "wait " + std::to_string(retrace - lastRetrace_) + "\n";
        lastRetrace_ = retrace;
        inGetch_ = false;
    }
}

namespace {

// WORD HEX, or WORD none for no bytes: a score file as a script line.
std::string BytesLine(const char* word, const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string line = std::string(word) + " ";
    if (bytes.empty()) line += "none";
    line.reserve(line.size() + 2 * bytes.size() + 1);
    for (const unsigned char c : bytes) {
        line += kHex[c >> 4];
        line += kHex[c & 15];
    }
    return line + '\n';
}

}  // namespace

void ScriptRecorder::StartingScores(const std::string& bytes) {
    scores_ = BytesLine("scores", bytes);
}

void ScriptRecorder::Table(std::uint64_t retrace, const std::string& bytes) {
    WaitFor(retrace);
    text_ += BytesLine("table", bytes);
}

void ScriptRecorder::Entry(std::uint64_t retrace, const TableEntry& entry) {
    WaitFor(retrace);
    text_ += "entry " + std::to_string(entry.level) + " " + std::to_string(entry.score) + " \"" + entry.name + "\"\n";
}

void ScriptRecorder::Check(std::uint64_t retrace, std::uint64_t hash, std::uint64_t screen) {
    WaitFor(retrace);
    text_ +=
        "check " + std::to_string(retrace) + " " + StateHash::Format(hash) + " " + StateHash::Format(screen) + "\n";
    ++checks_;
}

bool ScriptRecorder::Save(const std::string& path, std::uint64_t end, std::string* why) const {
    // The end line says how far the recording goes, so that a cut one is
    // known for what it is.
    std::string tail;
    if (end > lastRetrace_) tail += "wait " + std::to_string(end - lastRetrace_) + "\n";
    tail += "end " + std::to_string(std::max(end, lastRetrace_)) + " " + std::to_string(checks_) + "\n";
    // An interrupted save leaves the old file or none, never half a script.
    return WriteAtomically(
        path,
        [&](std::FILE* file) {
            // Version 2: every table the game read is stated, and counted in the checks.
            const std::string head = "# keys played, an input script for soruk --input or --verify\nversion 2\n";
            return std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                   std::fwrite(scores_.data(), 1, scores_.size(), file) == scores_.size() &&
                   std::fwrite(text_.data(), 1, text_.size(), file) == text_.size() &&
                   std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
        },
        why);
}

}  // namespace host
