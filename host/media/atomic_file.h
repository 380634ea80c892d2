// Files written whole or not at all (pictures, recorded scripts): made beside
// their place and renamed over it, and only ever in place of a regular file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Whether path can be written: nothing is there, or a regular file (not a
// symlink, a FIFO, a device or a directory), and its directory takes a new
// file. False with the reason in why.
bool CanWriteAtomically(const std::string& path, std::string& why);

// Calls write with a temporary file beside path and renames it over path when
// write and the close succeed: an interrupted or failed write leaves the old
// file or none, never half of one. False (no temporary left, the reason in
// why) on failure.
bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string* why = nullptr);

// Claims the first free name STEM-NNNN.EXTENSION (0001 to 9999) in the
// current directory with an empty file of its own, so that nothing already
// there is ever overwritten; empty if none can be had. Shots, videos and
// clips of the window all take their names this way.
std::string ClaimNumberedFile(const std::string& stem, const std::string& extension);

}  // namespace host
