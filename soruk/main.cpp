// Program entry: the host, the machine, then the game from intro to the last table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "engine/hiscore.h"
#include "host/create.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "soruk/game.h"

namespace {

// The game's reader of its score file, for the hosts that list its tables.
std::vector<host::Listed> ReadTables(const std::string& bytes) {
    std::vector<host::Listed> listed;
    for (const ScoreBoard& board : ReadScoreBoards(bytes)) {
        for (int i = 0; i < 10; ++i) {
            // Copied out: the record is packed, its fields unaligned.
            const long score = board.Scores[i];
            std::string name = EntryName(board, i);
            if (score == 0 && name.empty()) continue;
            listed.push_back({{board.Marker, score, std::move(name)}, i + 1, {}});
        }
    }
    return listed;
}

constexpr host::ScoreFormat kScoreFormat{&ReadTables, &ScoreFileFault};

// A name from a score file may hold any byte: printed as it is, a control
// character would reach the terminal and a tab would break the columns.
std::string Printable(const std::string& name) {
    std::string out;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && b != '\\') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", b);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    auto launch = host::ReadCommandLine(argc, argv, status);
    if (!launch) {
        std::fflush(stdout);
        return status;
    }
    launch->scores = kScoreFormat;
    if (launch->verb == host::Launch::Verb::ListScores) {
        for (const host::Listed& e : host::ListTables(launch->filesDir, kScoreFormat))
            std::printf("%u\t%d\t%s\t%ld\t%s\n", e.entry.level, e.rank, Printable(e.entry.name).c_str(), e.entry.score,
                        e.replay.empty() ? "-" : e.replay.c_str());
        return 0;
    }
    if (launch->verb == host::Launch::Verb::Watch) {
        for (const host::Listed& e : host::ListTables(launch->filesDir, kScoreFormat))
            if (e.entry.level == static_cast<unsigned>(launch->level) && e.rank == launch->rank) {
                launch->replay = e.replay;
                launch->watched = e.entry;
            }
        if (launch->replay.empty()) {
            std::fprintf(stderr, "soruk: level %d has no entry %d with a replay (soruk --scores lists them)\n",
                         launch->level, launch->rank);
            return 2;
        }
    }
    std::string filesDir;
    auto made = host::Create(*launch, status, filesDir);
    if (!made) {
        std::fflush(stdout);
        return status;
    }
    pc::PowerOn(std::move(made), std::move(filesDir));
    // Test hook: SORUK_FAIL_ALLOC=n makes the n-th allocation of the run fail.
    if (const char* n = std::getenv("SORUK_FAIL_ALLOC")) pc::FailAllocation(std::strtoull(n, nullptr, 10));
    InitGame();
    Introduce();
    Play();
    EndGame();
    pc::exit(0);
}
