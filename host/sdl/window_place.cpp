/*
 * Carries the window's place from one run to the next through a one-line text file, and turns a
 * kept place into an opening rectangle that suits the monitors of the moment. LoadPlace and
 * SavePlace share the path from PlacePath and one text format, so the reader and the writer must
 * change together. FitPlace touches no file and asks SDL nothing: it works from its arguments
 * alone, settling the size first and then the position, which depends on that size.
 */
#include "host/sdl/window_place.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string>

#include "host/atomic_file.h"
#include "host/files.h"
#include "host/host.h"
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
    // A relative XDG_STATE_HOME counts as unset and falls through to HOME, so the file never
    // depends on the working directory.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/soruk/window";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/soruk/window";
    return {};
}

namespace {

// "soruk-window 1 X Y WIDTH HEIGHT DISPLAY FULLSCREEN", read in 64 bits so
// that a number an int cannot hold is refused, not wrapped.
bool ReadPlace(const std::string& text, WindowPlace& place) {
    std::istringstream in(text);
    std::string magic;
    long long version = 0, x = 0, y = 0, w = 0, h = 0, display = 0, fullscreen = 0;
    in >> magic >> version >> x >> y >> w >> h >> display >> fullscreen;
    // One failed extraction makes the later ones fail too, so this single test covers a missing
    // field, a word for a number and a number beyond 64 bits.
    if (!in || magic != "soruk-window" || version != 1) return false;
    in >> std::ws;
    if (!in.eof()) return false;  // more than a place
    constexpr long long kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    const auto within = [](long long n, long long low, long long high) { return n >= low && n <= high; };
    if (!within(x, kMin, kMax) || !within(y, kMin, kMax) || !within(w, 1, kMax) || !within(h, 1, kMax) ||
        !within(display, 0, kMax) || !within(fullscreen, 0, 1))
        return false;
    // The caller's place is written only from here on, after every check, so a refused text leaves
    // it as it was.
    place.windowed = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(w), static_cast<int>(h)};
    place.display = static_cast<int>(display);
    place.fullscreen = fullscreen == 1;
    return true;
}

}  // namespace

bool LoadPlace(WindowPlace& place) {
    const std::string path = PlacePath();
    if (path.empty()) return false;
    const FileRead read = ReadRegularFile(path, 4096);
    // No file is the ordinary first start and passes without a message, unlike the two failures
    // below.
    if (read.status == FileRead::Status::Missing) return false;
    if (read.status == FileRead::Status::Refused) {
        std::fprintf(stderr, "soruk: %s\n", Describe(path, read, "the window's place").c_str());
        return false;
    }
    if (ReadPlace(read.text, place)) return true;
    std::fprintf(stderr, "soruk: %s holds no window's place: the window opens as at a first start\n", path.c_str());
    return false;
}

namespace {

bool Inside(std::int64_t x, std::int64_t y, const SDL_Rect& r) {
    // The right and bottom edges are outside, so x = 1920 belongs to the monitor starting there,
    // not to the one ending there. The sums are in 64 bits because a position plus a size can pass
    // an int.
    return x >= r.x && y >= r.y && x < std::int64_t{r.x} + r.w && y < std::int64_t{r.y} + r.h;
}

// A window too large for area as the window would be at a first start: the
// largest whole multiple of 1x that fits, or on a smaller monitor still, the
// picture's shape as large as fits.
void Shrink(int& width, int& height, const SDL_Rect& area, int pictureHeight) {
    if (area.w < 1 || area.h < 1 || (width <= area.w && height <= area.h)) return;
    // The tighter side decides: 1920 x 1040 with a picture height of 240 gives min(6, 4) = 4, so
    // 1280 x 960. pictureHeight must not be 0.
    const int scale = std::min(area.w / kScreenWidth, area.h / pictureHeight);
    if (scale >= 1) {
        width = scale * kScreenWidth;
        height = scale * pictureHeight;
    } else if (std::int64_t{area.w} * pictureHeight > std::int64_t{area.h} * kScreenWidth) {
        // Cross-multiplied to compare shapes without fractions. For 300 x 200 and a picture height
        // of 240, 72000 > 64000: the area is the wider, so height is 200 and width 200 * 320 / 240
        // = 266.
        height = area.h;
        width = std::max(1, static_cast<int>(std::int64_t{area.h} * kScreenWidth / pictureHeight));
    } else {
        width = area.w;
        height = std::max(1, static_cast<int>(std::int64_t{area.w} * pictureHeight / kScreenWidth));
    }
}

// The start nearest start that keeps length inside [low, low + span); low
// where it cannot fit.
int Within(int start, int length, int low, int span) {
    const std::int64_t high = std::int64_t{low} + span - length;
    // std::clamp needs low <= high, so a length greater than the span must leave before it.
    if (high < low) return low;
    return static_cast<int>(std::clamp<std::int64_t>(start, low, high));
}

}  // namespace

Opening FitPlace(const SDL_Rect& kept, bool keepSize, bool keepPosition, int width, int height, int pictureHeight,
                 const std::vector<Monitor>& monitors, int display) {
    Opening opening;
    opening.rect.w = keepSize ? std::clamp(kept.w, 64, 16384) : width;
    opening.rect.h = keepSize ? std::clamp(kept.h, 40, 16384) : height;
    // The monitor holding the kept place's middle (one unplugged since holds
    // nothing), or the one the window is centred on.
    std::size_t on = monitors.size();
    if (keepPosition && kept.w > 0 && kept.h > 0) {
        const std::int64_t middleX = std::int64_t{kept.x} + kept.w / 2, middleY = std::int64_t{kept.y} + kept.h / 2;
        for (std::size_t m = 0; m < monitors.size() && on == monitors.size(); ++m)
            if (Inside(middleX, middleY, monitors[m].bounds)) on = m;
    }
    // With no monitor found, the size is still fitted to display's; a negative display counts as
    // 0.
    const std::size_t fitTo = on < monitors.size() ? on : static_cast<std::size_t>(std::max(0, display));
    if (fitTo >= monitors.size()) return opening;
    const SDL_Rect& area = monitors[fitTo].usable;
    // Must precede Within, which needs the final size. A size that is not kept stays as given,
    // even when larger than the monitor.
    if (keepSize) Shrink(opening.rect.w, opening.rect.h, area, pictureHeight);
    if (on < monitors.size()) {
        opening.placed = true;
        opening.rect.x = Within(kept.x, opening.rect.w, area.x, area.w);
        opening.rect.y = Within(kept.y, opening.rect.h, area.y, area.h);
    }
    return opening;
}

void SavePlace(const WindowPlace& place) {
    const std::string path = PlacePath();
    if (path.empty()) return;
    std::error_code ec;
    // An error here is not reported by itself: without the directory the write below fails and
    // says why.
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
