// Builds the host the command line asks for. The window host lives in a module
// of its own (soruk-sdl.so), beside the binary or in the installed library
// directory, so that a headless run never loads SDL.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/create.h"
#include "host/headless/headless_host.h"
#include "host/media/atomic_file.h"
#include "host/module_loader.h"
#include "host/options.h"

namespace host {
namespace {

constexpr const char* kModule = "soruk-sdl.so";
constexpr const char* kEntry = "SorukMakeSdlHost";
using MakeHost = Host* (*)(const Options*, int*);

std::unique_ptr<Host> WindowHost(const Options& options, int& status) {
    std::string why;
    if (auto make = reinterpret_cast<MakeHost>(ModuleEntry(kModule, kEntry, why))) {
        return std::unique_ptr<Host>(make(&options, &status));
    }
    std::fprintf(stderr, "soruk: cannot open the window module %s: %s (--headless needs none)\n", kModule, why.c_str());
    status = kExitError;
    return nullptr;
}

// The player's data directory, made when missing (private, as the base
// directory rules ask). A directory that cannot be made is reported and kept:
// the game then plays on without its score file rather than leave one in an
// unexpected place.
std::string ScoreDirectory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    const std::string dir = UserDataDirectory(std::getenv("XDG_DATA_HOME"), home);
    if (dir.empty()) {
        std::fprintf(stderr, "soruk: no home directory for the score file; it stays in the current directory\n");
        return {};
    }
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "soruk: cannot make %s: %s; the scores are not kept\n", part.c_str(),
                         std::strerror(errno));
            break;
        }
        if (slash == std::string::npos) break;
    }
    return dir;
}

}  // namespace

std::unique_ptr<Host> Create(int argc, char** argv, int& status, std::string* filesDir) {
    const auto options = ParseOptions(argc, argv, status);
    if (!options) return nullptr;
    if (filesDir != nullptr) *filesDir = options->userScores ? ScoreDirectory() : std::string();
    if (options->headless) return MakeHeadlessHost(*options, status);
    // Found out now rather than after a whole game has been played.
    std::string why;
    if (!options->record.empty() && !CanWriteAtomically(options->record, why)) {
        std::fprintf(stderr, "soruk: cannot write the record %s: %s\n", options->record.c_str(), why.c_str());
        status = kExitUsage;
        return nullptr;
    }
    return WindowHost(*options, status);
}

}  // namespace host
