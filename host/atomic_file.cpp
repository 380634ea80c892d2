/*
 * Replaces a file by building the new contents under a temporary name in the same directory and
 * renaming that over the target. WriteAtomically fills the temporary through a callback, while
 * PutInPlace takes one already finished; both end in the same rename step. The order carries the
 * guarantee: flush and sync the data, check the target again, rename, then sync the directory.
 * Functions report failure by returning false with a reason, and temporaries carry the process id
 * so that a later run can tell which are abandoned.
 */
#include "host/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {
namespace {

// Uses lstat so that a symbolic link is judged itself, not by what it points to. Only ENOENT
// counts as absent; other errors refuse.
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

// "a/b.cfg" gives "a", "/b.cfg" gives "/", and a bare "b.cfg" gives ".".
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int Sync(int fd) {
    int r;
    do r = ::fsync(fd);
    while (r != 0 && errno == EINTR);
    return r;
}

// The rename itself is only durable once the directory is on disk too. A
// directory we may not open, or a file system that cannot sync one, keeps
// the rename as it is.
bool SyncDirectory(const std::string& path, std::string& why) {
    const int fd = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = Sync(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == EROFS;
    if (!ok) why = std::string("cannot sync the directory: ") + std::strerror(errno);
    ::close(fd);
    return ok;
}

// temp is complete and synced: into place, unless what is at path meanwhile
// is something we never replace.
bool Rename(const std::string& temp, const std::string& path, std::string& why) {
    bool ok = MayReplace(path, why);
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename has already happened here, so a false result leaves the new file at path.
    return SyncDirectory(path, why);
}

bool Write(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& why) {
    if (!MayReplace(path, why)) return false;
    RemoveStaleTemporaries(path);
    const std::string temp = TemporaryFor(path);
    const int fd = MakeTemp(temp, why);
    if (fd < 0) return false;
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        why = std::strerror(errno);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    // Cleared so that a callback returning false without setting errno gets the general message,
    // not an older error.
    errno = 0;
    // fflush must come before Sync: fsync cannot see bytes still in the stdio buffer.
    bool ok = write(file) && std::fflush(file) == 0 && !std::ferror(file);
    if (!ok) why = errno != 0 ? std::strerror(errno) : "the write failed";
    if (ok && Sync(fd) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    // Closes even after a failure, since this also releases fd; the earlier reason is then kept.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return Rename(temp, path, why);
}

}  // namespace

std::string TemporaryFor(const std::string& path) {
    return path + ".tmp" + std::to_string(::getpid());
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is the name.
    const std::string prefix = path.substr(path.rfind('/') + 1) + ".tmp";
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) return;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Pids fit in nine digits; a longer run of them is not one of ours.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        // Cannot throw: there are one to nine digits here.
        const long pid = std::stol(digits);
        // Signal 0 only probes. Just ESRCH proves the process gone; EPERM means it exists under
        // another user. Pid 0 would address our own process group.
        if (pid <= 0 || !(::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(::dirfd(d), name.c_str(), 0);
    }
    ::closedir(d);
}

bool PutInPlace(const std::string& temp, const std::string& path, std::string* why) {
    std::string reason;
    // O_NONBLOCK keeps the open from hanging if temp is a FIFO.
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    bool ok = fd >= 0 && Sync(fd) == 0;
    // Taken before close, which may change errno.
    if (!ok) reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    if (ok)
        ok = Rename(temp, path, reason);
    else
        ::unlink(temp.c_str());
    if (!ok && why != nullptr) *why = reason;
    return ok;
}

// Tests the directory by really creating the temporary, then removes it; the target stays
// untouched.
bool CanWriteAtomically(const std::string& path, std::string& why) {
    if (!MayReplace(path, why)) return false;
    const std::string temp = TemporaryFor(path);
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

}  // namespace host
