// Program entry: the host, the machine, then the game from intro to the last table.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "engine/hiscore.h"
#include "host/create.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "soruk/game.h"

namespace {

struct Listed {
    unsigned level;
    int rank;
    std::string name;
    long score;
    std::string replay;  // empty: none kept
};

// Every entry of every table, with its replay: equal entries (level, score
// and name) stand newest first in a table, as their replays do last.
std::vector<Listed> ListScores(const std::string& filesDir) {
    auto boards = ReadScoreBoards(host::ReadScoreFile(filesDir));
    std::sort(boards.begin(), boards.end(), [](const auto& a, const auto& b) { return a.Marker < b.Marker; });
    std::vector<Listed> listed;
    std::map<std::tuple<unsigned, long, std::string>, std::size_t> seen;
    for (const ScoreBoard& board : boards) {
        // Copied out: the record is packed, its fields unaligned.
        const unsigned level = board.Marker;
        for (int i = 0; i < 10; ++i) {
            const long score = board.Scores[i];
            const std::string name = EntryName(board, i);
            if (score == 0 && name.empty()) continue;
            const auto replays = host::ReplaysOf(filesDir, level, score, name);
            const std::size_t nth = seen[{level, score, name}]++;
            listed.push_back(
                {level, i + 1, name, score, nth < replays.size() ? replays[replays.size() - 1 - nth] : std::string()});
        }
    }
    return listed;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    std::string filesDir;
    host::ScoreLookup lookup;
    auto made = host::Create(argc, argv, status, &filesDir, &lookup);
    if (!made && status == 0 && (lookup.list || lookup.level != 0)) {
        const auto entries = ListScores(filesDir);
        if (lookup.list) {
            for (const Listed& e : entries)
                std::printf("%u\t%d\t%s\t%ld\t%s\n", e.level, e.rank, e.name.c_str(), e.score,
                            e.replay.empty() ? "-" : e.replay.c_str());
            return 0;
        }
        for (const Listed& e : entries)
            if (e.level == static_cast<unsigned>(lookup.level) && e.rank == lookup.rank) lookup.replay = e.replay;
        if (lookup.replay.empty()) {
            std::fprintf(stderr, "soruk: level %d has no entry %d with a replay (soruk --scores lists them)\n",
                         lookup.level, lookup.rank);
            return 2;
        }
        made = host::Create(argc, argv, status, &filesDir, &lookup);
    }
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
