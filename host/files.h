// Reading the game's own small files (the settings, the test pad's script):
// regular files only, opened without blocking, so that a FIFO or a device is
// refused at once rather than waited on or read without end, and read
// within bounds.
#pragma once

#include <cstddef>
#include <string>

namespace host {

struct FileRead {
    enum class Status { Read, Missing, Refused };
    Status status = Status::Refused;
    std::string text;  // the whole file, when read
    std::string why;   // the reason, when missing or refused
    int line = 0;      // the line to blame for why, or 0 for the file
};

// Reads the regular file at path whole: at most maxBytes, and lines of at
// most maxLineBytes (0: any length). Missing when nothing is there (or a
// dangling link); Refused for anything else that is not a readable regular
// file within the bounds.
FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::size_t maxLineBytes = 0);

// "PATH: cannot read WHAT: why", or "PATH:LINE: why" for a line to blame.
std::string Describe(const std::string& path, const FileRead& read, const std::string& what);

// A path as a note shows it: the player's home as "~".
std::string ShownPath(const std::string& path);

}  // namespace host
