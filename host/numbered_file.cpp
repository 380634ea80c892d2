// The names a player's shots, videos and clips take: the first free one.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/atomic_file.h"
#include "host/platform.h"

namespace host {

std::string ClaimNumberedFile(const std::string& dir, const std::string& stem, const std::string& extension,
                              std::string& why) {
    std::error_code ec;
    // The folder is made with the first file: a player who takes no shot gets none.
    if (!dir.empty() && !std::filesystem::is_directory(PathOf(dir), ec)) {
        std::filesystem::create_directories(PathOf(dir), ec);
        if (ec) {
            why = "cannot make " + dir + ": " + ec.message();
            return {};
        }
    }
    const std::string base = dir.empty() ? stem : (PathOf(dir) / stem).string();
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string name = base + "-" + number + "." + extension;
        const int error = CreateNewFile(name);
        if (error == 0) return name;
        if (error != EEXIST) {
            why = std::strerror(error);
            return {};
        }
    }
    why = "no free name";
    return {};
}

}  // namespace host
