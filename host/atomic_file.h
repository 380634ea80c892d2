// Files written whole or not at all (pictures, recorded scripts, settings):
// made beside their place and renamed over it, and only ever in place of a
// regular file. Both the data and the rename are synced, so that after a power
// cut the old file or the new one is there, whole.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Whether path can be written: nothing is there, or a regular file (not a
// symlink, a FIFO, a device or a directory), and its directory takes a new
// file. False with the reason in why.
bool CanWriteAtomically(const std::string& path, std::string& why);

// The temporary of this process for path, beside it: PATH.tmpPID.
std::string TemporaryFor(const std::string& path);

// Removes the temporaries PATH.tmpN beside path that a killed run left: only
// regular files, only where process N is gone.
void RemoveStaleTemporaries(const std::string& path);

// Syncs the finished temp, renames it over path if path is still absent or
// a regular file, and syncs the directory. On failure temp is removed and
// why says what went wrong.
bool PutInPlace(const std::string& temp, const std::string& path, std::string* why = nullptr);

// Calls write with a temporary file beside path and puts it in place when
// write and the close succeed: an interrupted or failed write leaves the old
// file or none, never half of one. Stale temporaries of path go first. False
// (no temporary left, the reason in why) on failure.
bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string* why = nullptr);

// Claims the first free name STEM-NNNN.EXTENSION (0001 to 9999) in dir (made
// when missing; empty: the current directory) with an empty file of its own,
// so that nothing already there is ever overwritten; empty, with the reason
// in why, if none can be had. Shots, videos and clips of the window all take
// their names this way.
std::string ClaimNumberedFile(const std::string& dir, const std::string& stem, const std::string& extension,
                              std::string& why);

}  // namespace host
