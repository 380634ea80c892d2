/*
 * Replaces a file by way of a temporary one, whose process id in the name keeps two processes from
 * sharing it.
 */
#include "host/atomic_file.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace host {

bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write) {
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return false;
    const bool written = write(file);
    // fclose flushes buffered data, so a write error may first show here.
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) {
        std::filesystem::rename(temp, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temp, error);
    return false;
}

}  // namespace host
