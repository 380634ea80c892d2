#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "host/script.h"

namespace host {

void ScriptRecorder::Key(std::uint64_t retrace, std::uint8_t scanCode) {
    if (scanCode == 0xE0) {
        extended_ = true;
        return;
    }
    const KeyCode key{static_cast<std::uint8_t>(scanCode & 0x7F), extended_};
    extended_ = false;
    const std::string_view name = KeyName(key);
    if (name.empty()) return;  // a script cannot say it; the replay goes without
    if (retrace > lastRetrace_) {
        text_ += "wait " + std::to_string(retrace - lastRetrace_) + "\n";
        lastRetrace_ = retrace;
    }
    text_ += (scanCode & 0x80) ? "up " : "down ";
    text_ += name;
    text_ += '\n';
}

bool ScriptRecorder::Save(const std::string& path) const {
    // Into a file beside the target, renamed over it when complete: an
    // interrupted save leaves the old file or none, never half a script.
    const std::string temp = path + ".tmp" + std::to_string(::getpid());
    std::FILE* file = std::fopen(temp.c_str(), "w");
    if (!file) return false;
    const std::string head = "# keys played in the window\n";
    bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
              std::fwrite(text_.data(), 1, text_.size(), file) == text_.size();
    ok = (std::fclose(file) == 0) && ok;
    std::error_code error;
    if (ok) {
        std::filesystem::rename(temp, path, error);
        if (!error) return true;
    }
    std::filesystem::remove(temp, error);
    return false;
}

}  // namespace host
