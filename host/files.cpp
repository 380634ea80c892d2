/*
 * Reads a small regular file whole into memory and words a failed read as a message. A read opens
 * the path, checks the type and size of what was opened, then applies the byte and line bounds to
 * the bytes that arrive; a failure after the open closes the descriptor before it leaves through
 * Fail. Describe turns the returned reason and line into text, while ShownPath works on the path
 * string alone.
 */
#include "host/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// The text stays empty, so bytes read before a failure never reach the caller.
FileRead Fail(FileRead::Status status, std::string why, int line = 0) {
    FileRead r;
    r.status = status;
    r.why = std::move(why);
    r.line = line;
    return r;
}

}  // namespace

FileRead ReadRegularFile(const std::string& path, std::size_t maxBytes, std::size_t maxLineBytes) {
    // Without O_NONBLOCK the open of a FIFO waits for a writer that never comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is kept before the strings are built, since later calls may change it.
        const int e = errno;
        return Fail(e == ENOENT || e == ENOTDIR ? FileRead::Status::Missing : FileRead::Status::Refused,
                    std::strerror(e));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const std::string why = S_ISDIR(st.st_mode) ? "it is a directory" : "it is not a regular file";
        ::close(fd);
        return Fail(FileRead::Status::Refused, why);
    }
    // Whole mebibytes are shown as such: 2097152 gives "2 MiB", 100 gives "100 bytes".
    const std::string tooBig =
        "it is larger than " +
        (maxBytes % (1 << 20) == 0 ? std::to_string(maxBytes >> 20) + " MiB" : std::to_string(maxBytes) + " bytes");
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return Fail(FileRead::Status::Refused, tooBig);
    }
    FileRead r;
    // The size has passed the bound above, so this reserves at most maxBytes.
    r.text.reserve(static_cast<std::size_t>(st.st_size));
    std::size_t lineStart = 0;
    int line = 1;
    char piece[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return Fail(FileRead::Status::Refused, std::strerror(e));
        }
        if (n == 0) break;
        // A file may grow while it is read: the bound holds for what is read.
        if (r.text.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return Fail(FileRead::Status::Refused, tooBig);
        }
        const std::size_t from = r.text.size();
        r.text.append(piece, static_cast<std::size_t>(n));
        if (maxLineBytes == 0) continue;
        for (std::size_t i = from; i <= r.text.size(); ++i) {
            if (i < r.text.size() && r.text[i] != '\n') continue;
            if (i - lineStart > maxLineBytes) {
                ::close(fd);
                return Fail(FileRead::Status::Refused,
                            "the line is longer than " + std::to_string(maxLineBytes) + " bytes", line);
            }
            if (i == r.text.size()) break;
            lineStart = i + 1;
            ++line;
        }
    }
    ::close(fd);
    r.status = FileRead::Status::Read;
    return r;
}

std::string Describe(const std::string& path, const FileRead& read, const std::string& what) {
    if (read.line > 0) return path + ":" + std::to_string(read.line) + ": " + read.why;
    return path + ": cannot read " + what + ": " + read.why;
}

std::string ShownPath(const std::string& path) {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
    const char separator = '\\';
#else
    const char* home = std::getenv("HOME");
    const char separator = '/';
#endif
    if (home == nullptr || home[0] == '\0') return path;
    std::string base(home);
    while (base.size() > 1 && base.back() == separator) base.pop_back();
    // The separator check keeps a home of /home/me from matching /home/mel/x. The home itself,
    // with nothing after it, is returned unshortened.
    if (path.size() > base.size() && path.compare(0, base.size(), base) == 0 && path[base.size()] == separator)
        return "~" + path.substr(base.size());
    return path;
}

}  // namespace host
