// Files written whole or not at all, on Windows: a temporary beside the
// target, flushed to the disk, and moved over it with MoveFileEx's write
// through, so that the old file or the new one is there after a crash.
#include "host/atomic_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>

#include "host/win/utf8.h"

namespace host {
namespace {

// A new file's contents reach the target through Write, which checks the target, clears leftovers
// of ended processes, fills and flushes a temporary, then hands it to Rename. PutInPlace joins
// that path at the flush, for a temporary its caller has already filled, while CanWriteAtomically
// tries only the check and the creation. Failures travel back as text, which the functions taking
// a pointer copy out only when they fail. The process id in a temporary's name ties it to its
// writer, and the clean-up relies on that.
std::string Reason(DWORD error) {
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // text stays null when the system has no message for the code, so 12345 might become "error
    // 12345".
    std::string why = text != nullptr ? win::Utf8(text) : "error " + std::to_string(error);
    ::LocalFree(text);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) why.pop_back();
    return why;
}

bool MayReplace(const std::string& path, std::string& why) {
    const DWORD a = ::GetFileAttributesW(win::Wide(path).c_str());
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD e = ::GetLastError();
        // Only a missing file counts as free to create; a missing directory gives a different
        // error and is refused.
        if (e == ERROR_FILE_NOT_FOUND) return true;
        why = Reason(e);
        return false;
    }
    if ((a & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) == 0) return true;
    // The link test comes first because a link to a directory carries both attributes.
    why = (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? "it is a symbolic link" : "it is not a regular file";
    return false;
}

// A fresh file beside the target; never one that is there already.
HANDLE MakeTemp(const std::string& temp, std::string& why) {
    HANDLE h = ::CreateFileW(win::Wide(temp).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) why = Reason(::GetLastError());
    return h;
}

void Remove(const std::string& path) {
    ::DeleteFileW(win::Wide(path).c_str());
}

// temp is complete and flushed: into place, unless what is at path meanwhile
// is something we never replace.
bool Rename(const std::string& temp, const std::string& path, std::string& why) {
    bool ok = MayReplace(path, why);
    if (ok && !::MoveFileExW(win::Wide(temp).c_str(), win::Wide(path).c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        why = Reason(::GetLastError());
    }
    // The temporary goes whichever step failed, so callers have nothing to clean up after Rename.
    if (!ok) Remove(temp);
    return ok;
}

bool Write(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& why) {
    if (!MayReplace(path, why)) return false;
    RemoveStaleTemporaries(path);
    const std::string temp = TemporaryFor(path);
    HANDLE h = MakeTemp(temp, why);
    if (h == INVALID_HANDLE_VALUE) return false;
    // From here the descriptor owns h, and once _fdopen succeeds the stream owns both; the failure
    // path below closes only the outermost owner.
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
    std::FILE* file = fd < 0 ? nullptr : ::_fdopen(fd, "wb");
    if (file == nullptr) {
        why = std::strerror(errno);
        if (fd >= 0)
            ::_close(fd);
        else
            ::CloseHandle(h);
        Remove(temp);
        return false;
    }
    // Cleared so that a stale code is not reported when the callback returns false without setting
    // errno.
    errno = 0;
    // ferror also catches a failed write that the callback overlooked.
    bool ok = write(file) && std::fflush(file) == 0 && !std::ferror(file);
    if (!ok) why = errno != 0 ? std::strerror(errno) : "the write failed";
    // fflush only hands the C buffer to Windows; this puts it on the disk, and must precede
    // fclose, which closes h.
    if (ok && !::FlushFileBuffers(h)) {
        ok = false;
        why = Reason(::GetLastError());
    }
    // Closed even after a failure, since h was opened without sharing and an open file could be
    // neither deleted nor moved. An earlier reason is kept.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        Remove(temp);
        return false;
    }
    return Rename(temp, path, why);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

bool ProcessIsGone(DWORD pid) {
    HANDLE p = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
    // Any other error, such as denied access, counts as still running, so that file is kept.
    if (p == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
    // A process handle is signalled once the process ends; the zero timeout asks without waiting.
    const bool gone = ::WaitForSingleObject(p, 0) == WAIT_OBJECT_0;
    ::CloseHandle(p);
    return gone;
}

}  // namespace

std::string TemporaryFor(const std::string& path) {
    // For scores.dat in process 4312 this gives scores.dat.tmp4312.
    return path + ".tmp" + std::to_string(::GetCurrentProcessId());
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::string dir = DirectoryOf(path);
    const std::string prefix = NameOf(path) + ".tmp";
    WIN32_FIND_DATAW entry{};
    HANDLE find = ::FindFirstFileW(win::Wide(dir + "\\" + prefix + "*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = win::Utf8(entry.cFileName);
        // The wildcard can match more than the prefix, through short names for instance, so the
        // name is checked again.
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        // Nine digits at most keep stol within Windows' 32-bit long: 999999999 is below
        // 2147483647.
        if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        const long pid = std::stol(digits);
        if (pid <= 0 || !ProcessIsGone(static_cast<DWORD>(pid))) continue;
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
            Remove(dir + "\\" + name);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
}

bool PutInPlace(const std::string& temp, const std::string& path, std::string* why) {
    std::string reason;
    // FlushFileBuffers needs a handle with write access, though nothing is written here.
    HANDLE h = ::CreateFileW(win::Wide(temp).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = h != INVALID_HANDLE_VALUE && ::FlushFileBuffers(h);
    // Read before CloseHandle, which may change the last error.
    if (!ok) reason = Reason(::GetLastError());
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    if (ok)
        ok = Rename(temp, path, reason);
    else
        Remove(temp);
    if (!ok && why != nullptr) *why = reason;
    return ok;
}

bool CanWriteAtomically(const std::string& path, std::string& why) {
    if (!MayReplace(path, why)) return false;
    const std::string temp = TemporaryFor(path);
    // Creating the temporary proves the directory accepts new files while the target stays
    // untouched.
    HANDLE h = MakeTemp(temp, why);
    if (h == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(h);
    Remove(temp);
    return true;
}

bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string* why) {
    std::string reason;
    const bool ok = Write(path, write, reason);
    if (!ok && why != nullptr) *why = reason;
    return ok;
}

}  // namespace host
