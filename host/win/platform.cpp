// The PC's file calls on Windows, through the wide-character API.
#include "host/platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "host/win/utf8.h"

namespace host {
namespace {

// The handle still belongs to file and is not to be closed.
HANDLE HandleOf(std::FILE* file) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
}

int ErrnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
            return ENOENT;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
            return EACCES;
        // A lock held through another handle: EAGAIN lets LockWholeFile's caller tell it from a
        // real failure.
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_PENDING:
            return EAGAIN;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        default:
            return EIO;
    }
}

// Only a file on a disk: not a directory, a device (CON, NUL, COM1) or a pipe.
bool IsRegular(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return ::GetFileType(h) == FILE_TYPE_DISK && ::GetFileInformationByHandle(h, &info) &&
           (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

// A buffer too short gets a cut path and n equal to its size, so it is doubled, from 260
// characters to 520 and on, until n is less. The result has no separator at its end, and is empty
// on failure.
std::string ExecutableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : win::Utf8(path.substr(0, slash).c_str());
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
    return ::_wfopen(win::Wide(path).c_str(), win::Wide(mode).c_str());
}

// Null with notRegular set means that something other than a regular file is there; null without
// it leaves the reason in errno. The mode is fopen's, with x for a file that must not exist yet.
std::FILE* OpenRegularFile(const std::string& path, const std::string& m, bool& notRegular) {
    notRegular = false;
    const bool update = m.find('+') != std::string::npos;
    const bool exclusive = m.find('x') != std::string::npos;
    DWORD access = 0, disposition = 0;
    int flags = _O_BINARY;
    if (m[0] == 'r') {
        access = GENERIC_READ | (update ? GENERIC_WRITE : 0);
        disposition = OPEN_EXISTING;
        flags |= update ? _O_RDWR : _O_RDONLY;
    } else if (m[0] == 'w') {
        access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        disposition = exclusive ? CREATE_NEW : OPEN_ALWAYS;  // truncated below, once known to be a file
        flags |= update ? _O_RDWR : _O_WRONLY;
    } else if (m[0] == 'a') {
        access = GENERIC_WRITE | (update ? GENERIC_READ : 0);
        disposition = exclusive ? CREATE_NEW : OPEN_ALWAYS;
        flags |= (update ? _O_RDWR : _O_WRONLY) | _O_APPEND;
    } else {
        errno = EINVAL;
        return nullptr;
    }
    const std::wstring wide = win::Wide(path);
    // CreateFileW refuses a directory with access denied, which would come out as EACCES; asking
    // first tells the two apart.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        notRegular = true;
        return nullptr;
    }
    // Other games may read and write the score file at once; its lock keeps
    // them apart. A file that is open may still be renamed or deleted.
    HANDLE h = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        errno = ErrnoOf(::GetLastError());
        return nullptr;
    }
    if (!IsRegular(h)) {
        ::CloseHandle(h);
        notRegular = true;
        return nullptr;
    }
    // A new handle stands at offset 0, so the end set here empties the file.
    if (m[0] == 'w' && !::SetEndOfFile(h)) {
        errno = ErrnoOf(::GetLastError());
        ::CloseHandle(h);
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        ::CloseHandle(h);
        return nullptr;
    }
    std::string fdMode;
    // x has done its work in CREATE_NEW and is not passed on: "wx+" opens as "w+b".
    for (const char c : m)
        if (c != 'x') fdMode += c;
    if (fdMode.find('b') == std::string::npos) fdMode += 'b';  // the game's files are bytes
    std::FILE* file = ::_fdopen(fd, fdMode.c_str());
    if (file == nullptr) ::_close(fd);
    return file;
}

// Does not wait: a lock held through another handle gives -1 with EAGAIN at once. Unlocking must
// name the same range as locking did, so both start at 0 with the same length.
int LockWholeFile(std::FILE* file, bool lock) {
    // The whole file, however long it grows: every byte an offset can name.
    OVERLAPPED at{};
    const BOOL ok = lock ? ::LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                                        MAXDWORD, MAXDWORD, &at)
                         : ::UnlockFileEx(HandleOf(file), 0, MAXDWORD, MAXDWORD, &at);
    if (ok) return 0;
    errno = ErrnoOf(::GetLastError());
    return -1;
}

// _chsize_s returns the error itself, not -1. It works beneath the stream's buffer, so pending
// writes must be flushed first, or they land after the cut.
int TruncateFile(std::FILE* file, long size) {
    const int e = ::_chsize_s(::_fileno(file), size);
    if (e == 0) return 0;
    errno = e;
    return -1;
}

// Returns the errno value itself, not -1. CREATE_NEW checks and creates in one step, so of two
// callers racing for a name one gets EEXIST.
int CreateNewFile(const std::string& path) {
    HANDLE h =
        ::CreateFileW(win::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return ErrnoOf(::GetLastError());
    ::CloseHandle(h);
    return 0;
}

// Volume and file index together identify a file whatever its name. Once a new file has been moved
// over path the index differs and the answer is false, though file itself stays open.
bool IsFileAt(std::FILE* file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION open{}, named{};
    if (!::GetFileInformationByHandle(HandleOf(file), &open)) return false;
    // Asks for no access beyond the attributes, so it does not collide with how others share the
    // file.
    HANDLE h = ::CreateFileW(win::Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool got = ::GetFileInformationByHandle(h, &named);
    ::CloseHandle(h);
    return got && open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
           open.nFileIndexHigh == named.nFileIndexHigh && open.nFileIndexLow == named.nFileIndexLow;
}

}  // namespace host
