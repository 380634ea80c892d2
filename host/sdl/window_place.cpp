#include "host/sdl/window_place.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "host/atomic_file.h"
#include "host/files.h"
#include "host/platform.h"
#ifdef _WIN32
#include "host/win/startup.h"
#endif

namespace host {

std::string PlacePath() {
#ifdef _WIN32
    const std::string dir = win::StateDirectory();  // %LOCALAPPDATA%\soruk
    return dir.empty() ? dir : dir + "\\window";
#endif
    const char* xdg = std::getenv("XDG_STATE_HOME");
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/soruk/window";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/soruk/window";
    return {};
}

// The kept place: "soruk-window 1 X Y WIDTH HEIGHT DISPLAY FULLSCREEN".
bool LoadPlace(WindowPlace& place) {
    const std::string path = PlacePath();
    if (path.empty()) return false;
    const FileRead read = ReadRegularFile(path, 4096);
    if (read.status != FileRead::Status::Read) return false;
    std::istringstream in(read.text);
    std::string magic;
    int version = 0, fullscreen = 0;
    in >> magic >> version >> place.windowed.x >> place.windowed.y >> place.windowed.w >> place.windowed.h >>
        place.display >> fullscreen;
    place.fullscreen = fullscreen == 1;
    return in && magic == "soruk-window" && version == 1 && place.windowed.w > 0 && place.windowed.h > 0 &&
           (fullscreen == 0 || fullscreen == 1);
}

void SavePlace(const WindowPlace& place) {
    const std::string path = PlacePath();
    if (path.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(PathOf(path).parent_path(), ec);
    const std::string text = "soruk-window 1 " + std::to_string(place.windowed.x) + " " +
                             std::to_string(place.windowed.y) + " " + std::to_string(place.windowed.w) + " " +
                             std::to_string(place.windowed.h) + " " + std::to_string(place.display) + " " +
                             (place.fullscreen ? "1" : "0") + "\n";
    std::string why;
    if (!WriteAtomically(
            path, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, &why))
        std::fprintf(stderr, "soruk: cannot keep the window's place in %s: %s\n", path.c_str(), why.c_str());
}

}  // namespace host
