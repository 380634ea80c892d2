/*
 * Replaces a file by way of a temporary sibling, and reserves numbered names. Write checks the
 * target, fills the temporary, flushes and closes it, checks the target again and renames. The
 * sibling shares the target's directory, so the rename stays within one file system.
 * CanWriteAtomically runs the same first steps and then removes its trial file.
 */
#include "host/media/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

// lstat judges a link itself, not what it points to. ENOENT counts as free; any other error
// refuses.
bool MayReplace(const std::string& path, std::string& why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        why = std::strerror(errno);
        return false;
    }
    if (S_ISREG(st.st_mode)) return true;
    why = S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a regular file";
    return false;
}

// A fresh file beside the target; never follows or reuses what is there.
int MakeTemp(const std::string& temp, std::string& why) {
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) why = std::strerror(errno);
    return fd;
}

// The process id keeps two processes apart; a second write to the same path within one process
// meets O_EXCL and fails.
std::string TempFor(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid());
}

bool Write(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& why) {
    if (!MayReplace(path, why)) return false;
    const std::string temp = TempFor(path);
    const int fd = MakeTemp(temp, why);
    if (fd < 0) return false;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // Cleared so that a callback returning false without setting errno yields "the write failed",
    // not a stale reason.
    errno = 0;
    bool ok = write(file) && std::fflush(file) == 0 && !std::ferror(file);
    if (!ok) why = errno != 0 ? std::strerror(errno) : "the write failed";
    // Closes even after a failure, but then keeps the earlier reason.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    // Looked at again just before: what came meanwhile is not replaced either.
    if (ok && !MayReplace(path, why)) ok = false;
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace

bool CanWriteAtomically(const std::string& path, std::string& why) {
    if (!MayReplace(path, why)) return false;
    const std::string temp = TempFor(path);
    const int fd = MakeTemp(temp, why);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(temp.c_str());
    return true;
}

bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string* why) {
    std::string reason;
    const bool ok = Write(path, write, reason);
    if (!ok && why != nullptr) *why = reason;
    return ok;
}

std::string ClaimNumberedFile(const std::string& stem, const std::string& extension) {
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string name = stem + "-" + number + "." + extension;
        // O_EXCL tests and creates in one step, so two claimants never get the same name.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
        // Only a taken name moves on: with 0001 and 0002 present, 0003 is claimed.
        if (errno != EEXIST) break;
    }
    return {};
}

}  // namespace host
