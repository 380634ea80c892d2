// Files written for the player (pictures, recorded scripts): made whole beside
// their place and renamed over it, and only ever in place of a regular file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Whether path can be written: nothing is there, or a regular file (not a
// symlink, a FIFO, a device or a directory), and its directory takes a new
// file. False with the reason in why.
bool CanReplaceFile(const std::string& path, std::string& why);

// Writes the file through fill, which returns false if it failed. Either the
// whole new file is in place afterwards, or whatever was there before is.
bool ReplaceFile(const std::string& path, const std::function<bool(std::FILE*)>& fill, std::string& why);

}  // namespace host
