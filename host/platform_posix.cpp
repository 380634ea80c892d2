/*
 * Implements the file calls of host/platform.h with POSIX descriptors. Locking, cutting and the
 * identity check reach the descriptor under a FILE* through fileno, so they act on the file that
 * is open, whatever its path names by then. The functions share no state and report failure
 * through errno or their result.
 */
#include "host/platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace host {

std::string ExecutableDirectory() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

std::FILE* OpenRegularFile(const std::string& path, const std::string& m, bool& notRegular) {
    notRegular = false;
    int flags = 0;
    const bool update = m.find('+') != std::string::npos;
    if (m[0] == 'r')
        flags = update ? O_RDWR : O_RDONLY;
    else if (m[0] == 'w')
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    else if (m[0] == 'a')
        flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    else {
        errno = EINVAL;
        return nullptr;
    }
    if (m.find('x') != std::string::npos) flags |= O_EXCL;
    struct stat st {};
    // A path that does not exist fails stat and goes on to the open, so that w and a can create
    // it.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        notRegular = true;
        return nullptr;
    }
    // Should the path become a FIFO after the stat, O_NONBLOCK makes the open return instead of
    // waiting for the other end.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    // F_SETFL with O_APPEND alone drops O_NONBLOCK again but keeps appending for mode a.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_SETFL, flags & O_APPEND) != 0) {
        ::close(fd);
        notRegular = true;
        return nullptr;
    }
    // O_EXCL has done the work of x at the open, so fdopen gets the mode without it.
    std::string fdMode = m;
    fdMode.erase(std::remove(fdMode.begin(), fdMode.end(), 'x'), fdMode.end());
    std::FILE* file = ::fdopen(fd, fdMode.c_str());
    if (file == nullptr) ::close(fd);
    return file;
}

int LockWholeFile(std::FILE* file, bool lock) {
    struct flock l {};
    // A write lock needs a file open for writing, and the process loses it when it closes any
    // descriptor of that file.
    l.l_type = lock ? F_WRLCK : F_UNLCK;
    l.l_whence = SEEK_SET;  // l_start = l_len = 0: the whole file, however long it grows
    return ::fcntl(::fileno(file), F_SETLK, &l);
}

int TruncateFile(std::FILE* file, long size) {
    return ::ftruncate(::fileno(file), size);
}

int CreateNewFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

bool IsFileAt(std::FILE* file, const std::string& path) {
    struct stat open {
    }, named{};
    return ::fstat(::fileno(file), &open) == 0 && ::stat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

}  // namespace host
