// The few calls on files that differ between the systems the game is built
// for, POSIX and Windows: for the PC's DOS services (the one host header the
// PC sees besides host/host.h) and for the host. Paths are UTF-8.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

namespace host {

// A path from UTF-8 on every system: std::filesystem reads a plain string in
// the C library's code page on Windows (bytes as they are on POSIX).
inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The directory the running program is in; empty if it cannot be told.
std::string ExecutableDirectory();

// std::fopen for a path in UTF-8.
std::FILE* OpenFile(const std::string& path, const char* mode);

// Opens path as std::fopen's mode asks ("r", "w" or "a", with "+", "b" and
// "x"), without blocking, and only a regular file: a FIFO, a device or a
// directory there is refused before the open (nothing is truncated) and again
// once open, with notRegular set. Any other failure: null with errno.
std::FILE* OpenRegularFile(const std::string& path, const std::string& mode, bool& notRegular);

// One try at locking the whole of file, however long it grows, against the
// other processes (lock false: unlocking it). 0, or -1 with errno: EAGAIN or
// EACCES while another holds it, anything else where there are no locks.
int LockWholeFile(std::FILE* file, bool lock);

// Cuts the file (already flushed) to size bytes: 0, or -1 with errno.
int TruncateFile(std::FILE* file, long size);

// Whether file is the file that path names now.
bool IsFileAt(std::FILE* file, const std::string& path);

// Makes path a new, empty file, never opening what is there already (a
// link is not followed): 0, or the errno why not (EEXIST: a name taken).
int CreateNewFile(const std::string& path);

}  // namespace host
