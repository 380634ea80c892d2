/*
 * Uses file names as the only link between table entries and their replays: Stem spells an entry
 * into a name and Parse reads it back. Saving takes the first free name that ReplayFileName gives,
 * while finding, dropping and listing go through Shelf, which scans the folder afresh and groups
 * what Parse accepts. Spelling and parsing must therefore change together, or replays already on
 * disk are no longer found. ListTables joins such a scan with the score file and pairs equal
 * entries with their replays by position.
 */
#include "host/replay/replays.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>

#include "host/atomic_file.h"
#include "host/platform.h"

namespace fs = std::filesystem;

namespace host {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// "L1-3500-BOB-": what every replay of the entry starts with. The name has no
// '-' of its own, so the stem ends where the entry's part of a name ends.
std::string Stem(const TableEntry& entry) {
    std::string stem = "L" + std::to_string(entry.level) + "-" + std::to_string(entry.score) + "-";
    for (const char c : entry.name) {
        // Taken as unsigned, because a negative char shifted right by 4 would index outside kHex.
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) {
            stem += c;
        } else if (b == ' ') {
            stem += '_';
        } else {
            // A '-' (0x2D) becomes "%2D" and a '/' becomes "%2F", so a name can neither end the
            // stem early nor lead out of the folder. '%' and '_' are escaped too, which keeps them
            // apart from an escape and from a space.
            stem += '%';
            stem += kHex[b >> 4];
            stem += kHex[b & 15];
        }
    }
    return stem + "-";
}

bool Digits(std::string_view s, std::size_t from, std::size_t count) {
    // Tested first, so that the iterators below never pass the end of a name cut short.
    if (from + count > s.size()) return false;
    return std::all_of(s.begin() + static_cast<long>(from), s.begin() + static_cast<long>(from + count),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Lower-case hex digits give -1, since Stem writes upper-case ones only.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A replay's name taken apart: the entry, and when it was made (the time
// stamp, then the number of the same second).
struct Parsed {
    TableEntry entry;
    std::string when;
    unsigned n = 1;
};

std::optional<Parsed> Parse(const std::string& file) {
    constexpr std::size_t kMaxName = 255;
    if (file.size() < 2 || file.size() > kMaxName || file[0] != 'L') return std::nullopt;
    std::size_t at = 1;
    // Reads digits and the '-' that must follow them, and leaves at just behind it: "3500-" gives
    // 3500. At most 12 digits are taken, which keeps value well inside a long long; a 13th then
    // stands where the '-' should be and fails the last test.
    const auto number = [&](bool sign, long long limit, long long& value) {
        const bool negative = sign && at < file.size() && file[at] == '-';
        if (negative) ++at;
        const std::size_t from = at;
        value = 0;
        while (at < file.size() && file[at] >= '0' && file[at] <= '9' && at - from < 12)
            value = value * 10 + (file[at++] - '0');
        if (negative) value = -value;
        return at > from && value <= limit && value >= -limit && at < file.size() && file[at++] == '-';
    };
    long long level = 0, score = 0;
    if (!number(false, 0xFFFF, level) || !number(true, 0x7FFFFFFF, score)) return std::nullopt;
    Parsed parsed;
    parsed.entry.level = static_cast<unsigned>(level);
    parsed.entry.score = static_cast<long>(score);
    for (; at < file.size() && file[at] != '-'; ++at) {
        const char c = file[at];
        if (c == '_') {
            parsed.entry.name += ' ';
        } else if (c == '%') {
            // With fewer than two characters after the '%', hi is -1 and lo follows it, so the one
            // test of lo covers a short escape and a bad digit alike. "%2D" gives 2 * 16 + 13 =
            // 45, a '-'.
            const int hi = at + 2 < file.size() ? HexValue(file[at + 1]) : -1;
            const int lo = hi >= 0 ? HexValue(file[at + 2]) : -1;
            if (lo < 0) return std::nullopt;
            parsed.entry.name += static_cast<char>(hi * 16 + lo);
            at += 2;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            parsed.entry.name += c;
        } else {
            return std::nullopt;
        }
    }
    // One spelling for each entry: "L01-" or a "%41" for A is another file's.
    const std::string stem = Stem(parsed.entry);
    // This also refuses a score of "-0" and a name that stops before the stem's closing '-', so at
    // can be set past the stem.
    if (file.compare(0, stem.size(), stem) != 0) return std::nullopt;
    at = stem.size();
    // YYYYMMDD-HHMMSS, then -N for the N-th of that second.
    if (!Digits(file, at, 8) || file.size() <= at + 8 || file[at + 8] != '-' || !Digits(file, at + 9, 6))
        return std::nullopt;
    parsed.when = file.substr(at, 15);
    at += 15;
    if (at < file.size() && file[at] == '-') {
        const std::size_t from = ++at;
        parsed.n = 0;
        while (at < file.size() && file[at] >= '0' && file[at] <= '9' && at - from < 3)
            parsed.n = parsed.n * 10 + static_cast<unsigned>(file[at++] - '0');
        // The first replay of a second has no number, so "-1" is refused, as is "-02". Three
        // digits at most are read; a fourth fails the ".txt" test below.
        if (at == from || parsed.n < 2 || file[from] == '0') return std::nullopt;
    }
    if (file.compare(at, std::string::npos, ".txt") != 0) return std::nullopt;
    return parsed;
}

// Every replay in the folder, grouped by entry, oldest first in each.
std::map<std::tuple<unsigned, long, std::string>, std::vector<std::string>> Shelf(const std::string& filesDir) {
    std::map<std::tuple<unsigned, long, std::string>,
             std::vector<std::pair<std::pair<std::string, unsigned>, fs::path>>>
        found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(PathOf(ReplaysDirectory(filesDir)), ec)) {
        // A link or a folder of that name is not a replay the game kept.
        if (!fs::is_regular_file(e.symlink_status(ec))) continue;
        if (auto parsed = Parse(e.path().filename().string()))
            found[{parsed->entry.level, parsed->entry.score, parsed->entry.name}].push_back(
                {{parsed->when, parsed->n}, e.path()});
    }
    std::map<std::tuple<unsigned, long, std::string>, std::vector<std::string>> shelf;
    for (auto& [key, replays] : found) {
        // The stamp has a fixed width with the year first, so its text order is its time order.
        // The number is compared as a number, which puts "-10" after "-9"; sorting the paths as
        // text would not.
        std::sort(replays.begin(), replays.end());
        for (const auto& r : replays) shelf[key].push_back(r.second.string());
    }
    return shelf;
}

}  // namespace

void RemoveDeadWrites(const std::string& filesDir) {
    std::error_code ec;
    // Paths are gathered first and cleaned up after the scan, so the folder does not change under
    // the iterator. Two temporaries of one replay give the same path, which unique reduces to one.
    std::vector<std::string> written;
    for (const auto& e : fs::directory_iterator(PathOf(ReplaysDirectory(filesDir)), ec)) {
        const std::string name = e.path().filename().string();
        const std::size_t tmp = name.rfind(".tmp");
        if (tmp != std::string::npos && ReplayEntryOf(name.substr(0, tmp)))
            written.push_back((e.path().parent_path() / name.substr(0, tmp)).string());
    }
    std::sort(written.begin(), written.end());
    written.erase(std::unique(written.begin(), written.end()), written.end());
    for (const std::string& path : written) RemoveStaleTemporaries(path);
}

std::string ReplaysDirectory(const std::string& filesDir) {
    return filesDir.empty() ? std::string("replays") : (PathOf(filesDir) / "replays").string();
}

std::string ReplayFileName(const TableEntry& entry, const std::tm& when, int n) {
    char stamp[32];
    // Fifteen characters for a four-digit year, the exact shape Parse looks for after the stem.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &when);
    return Stem(entry) + stamp + (n > 1 ? "-" + std::to_string(n) : std::string()) + ".txt";
}

std::optional<TableEntry> ReplayEntryOf(const std::string& fileName) {
    if (auto parsed = Parse(fileName)) return parsed->entry;
    return std::nullopt;
}

std::vector<std::string> ReplaysOf(const std::string& filesDir, const TableEntry& entry) {
    auto shelf = Shelf(filesDir);
    const auto it = shelf.find({entry.level, entry.score, entry.name});
    return it == shelf.end() ? std::vector<std::string>() : std::move(it->second);
}

std::string KeepReplay(const std::string& filesDir, const TableEntry& entry,
                       const std::function<bool(const std::string& path, std::string& why)>& save, std::string& why) {
    const fs::path dir = PathOf(ReplaysDirectory(filesDir));
    std::error_code ec;
    fs::create_directories(dir, ec);
    RemoveDeadWrites(filesDir);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A second entry of the same second gets a number of its own.
    for (int n = 1; n < 100; ++n) {
        const std::string path = (dir / ReplayFileName(entry, local, n)).string();
        // symlink_status does not follow links, so a link that points nowhere also counts as taken
        // and save is not sent through it.
        if (fs::exists(fs::symlink_status(path, ec))) continue;
        // save is called once at most: if it fails, no other number is tried and why is left as
        // save set it.
        return save(path, why) ? path : std::string();
    }
    why = "every name for it is taken";
    return {};
}

std::string DropReplay(const std::string& filesDir, const TableEntry& entry) {
    const std::vector<std::string> replays = ReplaysOf(filesDir, entry);
    std::error_code ec;
    // The path is returned only if this call removed the file; one that is already gone gives an
    // empty string, like a failed removal.
    if (replays.empty() || !fs::remove(PathOf(replays.front()), ec)) return {};
    return replays.front();
}

std::string ReadScoreFile(const std::string& filesDir) {
    std::string bytes;
    const fs::path scores = PathOf(filesDir.empty() ? "." : filesDir) / kScoreFile;
    std::error_code ec;
    // file_size returns the largest value of its type on an error, so the size test refuses that
    // case too.
    if (!fs::is_regular_file(scores, ec) || fs::file_size(scores, ec) > kLargestScoreFile) return bytes;
    if (std::FILE* file = OpenFile(scores.string(), "rb")) {
        char piece[512];
        for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) bytes.append(piece, n);
        std::fclose(file);
    }
    return bytes;
}

std::vector<Listed> ListTables(const std::string& filesDir, const ScoreFormat& format) {
    if (format.read == nullptr) return {};
    std::vector<Listed> listed = format.read(ReadScoreFile(filesDir));
    // The pairing below counts equal entries in this order, so the sort has to come before it.
    std::stable_sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) {
        return std::tie(a.entry.level, a.rank) < std::tie(b.entry.level, b.rank);
    });
    auto shelf = Shelf(filesDir);
    std::map<std::tuple<unsigned, long, std::string>, std::size_t> seen;
    for (Listed& e : listed) {
        const std::tuple<unsigned, long, std::string> key{e.entry.level, e.entry.score, e.entry.name};
        const auto it = shelf.find(key);
        const std::size_t nth = seen[key]++;
        // The shelf is oldest first, so the index runs from its end: with three equal entries and
        // two replays, the first entry takes index 1, the second index 0 and the third gets none.
        if (it != shelf.end() && nth < it->second.size()) e.replay = it->second[it->second.size() - 1 - nth];
    }
    return listed;
}

}  // namespace host
