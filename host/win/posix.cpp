#include "host/win/posix.h"

#include <windows.h>

#include <cstring>
#include <random>

#include "host/win/utf8.h"

// As POSIX's: the last six X of pattern become a name no directory has yet,
// made private to the user (a new directory inherits its parent's rights,
// and the temporary directory is the user's own).
char* mkdtemp(char* pattern) {
    const std::size_t n = std::strlen(pattern);
    if (n < 6 || std::strcmp(pattern + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::mt19937 pick(seed() ^ ::GetCurrentProcessId());
    for (int tries = 0; tries < 100; ++tries) {
        for (std::size_t i = n - 6; i < n; ++i) pattern[i] = kLetters[pick() % (sizeof kLetters - 1)];
        if (::CreateDirectoryW(host::win::Wide(pattern).c_str(), nullptr)) return pattern;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    errno = EACCES;
    return nullptr;
}
