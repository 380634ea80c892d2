// The names a player's shots, videos and clips take: the first free one.
#include <cerrno>
#include <cstdio>

#include "host/atomic_file.h"
#include "host/platform.h"

namespace host {

std::string ClaimNumberedFile(const std::string& stem, const std::string& extension) {
    for (int n = 1; n <= 9999; ++n) {
        char number[8];
        std::snprintf(number, sizeof number, "%04d", n);
        const std::string name = stem + "-" + number + "." + extension;
        const int error = CreateNewFile(name);
        if (error == 0) return name;
        if (error != EEXIST) break;
    }
    return {};
}

}  // namespace host
