// DOS and C library services.
#include "pc/dos.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include "host/platform.h"
#include "pc/internal.h"
#include "pc/machine.h"
#include "pc/state.h"

namespace fs = std::filesystem;

#ifndef SORUK_DATADIR
#define SORUK_DATADIR "/usr/local/share/soruk"
#endif
#ifndef SORUK_DATA_RELDIR
#define SORUK_DATA_RELDIR "../share/soruk"
#endif

namespace pc {
namespace {

std::uint64_t failAt = 0;  // allocations until the one that fails; 0 = none
std::uint64_t live = 0;
std::uint32_t randNext = 1;

// The largest block the far heap hands out; nothing in the game asks for more.
constexpr std::uint32_t kLargestBlock = 1u << 20;

fs::path ExecutableDir() {
    return host::PathOf(host::ExecutableDirectory());
}

// The entry of dir whose name matches name regardless of case; the exact name
// wins, then the first match in sorted order. Empty if there is none.
fs::path MatchInDir(const fs::path& dir, const std::string& name) {
    std::error_code ec;
    if (fs::exists(dir / name, ec)) return dir / name;
    std::vector<std::string> matches;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        if (::strcasecmp(entry.c_str(), name.c_str()) == 0) matches.push_back(entry);
    }
    if (matches.empty()) return {};
    std::sort(matches.begin(), matches.end());
    return dir / matches.front();
}

bool SplitDosName(const char* dosName, std::vector<std::string>& parts) {
    std::string part;
    for (const char* p = dosName;; ++p) {
        if (*p == '\\' || *p == '\0') {
            if (part.empty() || part == "." || part == "..") return false;
            parts.push_back(part);
            part.clear();
            if (*p == '\0') return true;
        } else if (*p == '/') {
            return false;
        } else {
            part += *p;
        }
    }
}

// Follows the components from root, matching each without regard to case; a
// component that does not exist yet keeps the name as given.
fs::path Resolve(fs::path dir, const std::vector<std::string>& parts, std::size_t from) {
    for (std::size_t i = from; i < parts.size(); ++i) {
        const fs::path found = MatchInDir(dir, parts[i]);
        dir = found.empty() ? dir / parts[i] : found;
    }
    return dir;
}

}  // namespace

void* farmalloc(std::uint32_t bytes) {
    if (failAt != 0 && --failAt == 0) return nullptr;
    if (bytes > kLargestBlock) return nullptr;
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block != nullptr) ++live;
    return block;
}

void farfree(void* block) {
    if (block == nullptr) return;
    --live;
    std::free(block);
}

void FailAllocation(std::uint64_t nth) {
    failAt = nth;
}
std::uint64_t LiveAllocations() {
    return live;
}

std::string HostPath(const char* dosName) {
    std::vector<std::string> parts;
    if (dosName == nullptr || !SplitDosName(dosName, parts)) return {};
    if (parts.size() > 1 && ::strcasecmp(parts[0].c_str(), "IMAGES") == 0) {
        const fs::path exeDir = ExecutableDir();
        const fs::path roots[] = {fs::path("."), exeDir, fs::path(SORUK_DATADIR), exeDir / SORUK_DATA_RELDIR};
        for (const fs::path& root : roots) {
            if (root.empty()) continue;
            const fs::path images = MatchInDir(root, parts[0]);
            std::error_code ec;
            if (!images.empty() && fs::is_directory(images, ec)) return Resolve(images, parts, 1).string();
        }
    }
    const std::string& filesDir = FilesDirectory();
    return Resolve(filesDir.empty() ? fs::path(".") : host::PathOf(filesDir), parts, 0).string();
}

std::FILE* fopen(const char* dosName, const char* mode) {
    const std::string path = HostPath(dosName);
    if (path.empty()) return nullptr;
    // The game's files are plain files: a FIFO or a device in their place
    // would block the open or the reads, so it is refused before it is opened
    // (no truncation, no side effects), and checked again once open.
    bool notRegular = false;
    std::FILE* file = host::OpenRegularFile(path, mode, notRegular);
    if (notRegular) errno = kNotRegularFile;
    return file;
}

int lock(std::FILE* file) {
    // Other games hold the lock for a read or a write only, never across a
    // name entry: a few seconds of waiting means something else holds it.
    constexpr auto kPatience = std::chrono::seconds(5);
    const auto until = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        if (host::LockWholeFile(file, true) == 0) return 0;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) return 0;  // no locks here: nothing to wait for
        if (std::chrono::steady_clock::now() >= until) {
            errno = EAGAIN;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int unlock(std::FILE* file) {
    std::fflush(file);  // what was written under the lock goes out before it
    return host::LockWholeFile(file, false);
}

int chsize(std::FILE* file, long size) {
    std::fflush(file);
    return host::TruncateFile(file, size);
}

bool StillNamed(std::FILE* file, const char* dosName) {
    const std::string path = HostPath(dosName);
    return !path.empty() && host::IsFileAt(file, path);
}

int remove(const char* dosName) {
    const std::string path = HostPath(dosName);
    if (path.empty()) {
        errno = ENOENT;
        return -1;
    }
    return std::remove(path.c_str());
}

void exit(int status) {
    std::fflush(stdout);
    if (host::Host* h = detail::PoweredHost()) status = h->Shutdown(status);
    std::exit(status);
}

void AssertionFailed(const char* expression, const char* file, int line) {
    std::fflush(stdout);
    std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", expression, file, line);
    std::fputs("Abnormal program termination\n", stderr);
    std::fflush(stderr);
    if (host::Host* h = detail::PoweredHost()) h->Shutdown(3);
    // An abort: the program's objects are not destroyed.
    std::_Exit(3);
}

int rand() {
    randNext = randNext * 1103515245u + 12345u;
    return static_cast<int>((randNext / 65536u) % 32768u);
}

void setmem(void* dest, unsigned length, char value) {
    std::memset(dest, value, length);
}

namespace {
template <typename T>
char* ToText(T value, char* string, int radix) {
    if (radix < 2 || radix > 36) {
        string[0] = '\0';
        return string;
    }
    char digits[72];
    int n = 0;
    const bool negative = value < 0 && radix == 10;
    unsigned long long v = negative ? 0ull - static_cast<unsigned long long>(value)
                                    : static_cast<unsigned long long>(static_cast<std::make_unsigned_t<T>>(value));
    do {
        const int d = static_cast<int>(v % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char>(d < 10 ? '0' + d : 'a' + d - 10);
        v /= static_cast<unsigned>(radix);
    } while (v != 0);
    char* out = string;
    if (negative) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    *out = '\0';
    return string;
}
}  // namespace

char* itoa(int value, char* string, int radix) {
    return ToText(value, string, radix);
}
char* ltoa(long value, char* string, int radix) {
    return ToText(value, string, radix);
}

namespace detail {
// The heap's test hook and its count of blocks are the heap's, not the
// program's: a put-back neither re-arms a failure nor forgets a block.
void DosState(Archive& a) {
    a(randNext);
}

void ResetDos() {
    failAt = 0;
    randNext = 1;
}
}  // namespace detail
}  // namespace pc
