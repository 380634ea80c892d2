// Recordings prove the game they were made from: their checks cover the
// screen as well as the trace, their end line gives a cut one away, and those
// of the released version still verify.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "host/replay/state_hash.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using soruk_test::ReadFile;
using soruk_test::TempDir;

namespace {

struct Ran {
    int status = -1;
    std::string said;
};

// The game headless in dir, with these options; what it said on standard error.
Ran Soruk(const std::string& dir, const std::string& options) {
    const std::string err = dir + "/err.txt";
    const int raw =
        std::system(("cd '" + dir + "' && '" + SORUK_BINARY + "' --headless " + options + " 2>'" + err + "'").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFile(err)};
}

// Past the intro and the briefing, a little play, then Esc.
const char* kShortGame =
    "until getch\ntap space\nuntil getch\ntap space\nuntil play\ndown right\nwait 100\nup right\ntap space\n"
    "wait 300\ntap esc\n";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Join(const std::vector<std::string>& lines, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += lines[i] + "\n";
    return text;
}

std::string Recorded(const std::string& dir) {
    std::ofstream(dir + "/game.txt") << kShortGame;
    const Ran made = Soruk(dir, "--input game.txt --record rec.txt");
    EXPECT_EQ(made.status, 0) << made.said;
    return ReadFile(dir + "/rec.txt");
}

}  // namespace

TEST(Recording, ARecordingOfTheReleasedVersionStillVerifies) {
    const std::string dir = TempDir();
    fs::copy_file(std::string(SORUK_TEST_DATA) + "/recording-1.0.0.txt", dir + "/old.txt");
    const Ran r = Soruk(dir, "--verify old.txt");
    EXPECT_EQ(r.status, 0) << r.said;
    EXPECT_NE(r.said.find("old.txt: the same game: 17 checks passed"), std::string::npos) << r.said;
}

TEST(Recording, ChecksCoverTheIntroAsThePlayerSawIt) {
    const std::string dir = TempDir();
    const std::string text = Recorded(dir);
    ASSERT_NE(text.find("\ncheck 70 "), std::string::npos) << text;
    // The same keys on an intro one pixel apart (a byte of its picture's
    // data, not a run's count).
    fs::copy(fs::path(SORUK_BINARY).parent_path() / "IMAGES", dir + "/IMAGES");
    {
        std::fstream intro(dir + "/IMAGES/INTRO.PCX", std::ios::in | std::ios::out | std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(intro)), std::istreambuf_iterator<char>());
        std::size_t at = 128 + 5000;
        while ((bytes[at] & 0xC0) == 0xC0 || (bytes[at - 1] & 0xC0) == 0xC0) ++at;
        intro.seekp(static_cast<std::streamoff>(at));
        intro.put(static_cast<char>(bytes[at] ^ 1));
    }
    const Ran r = Soruk(dir, "--verify rec.txt");
    EXPECT_EQ(r.status, 7) << r.said;
    // Caught at a check from before play, where the trace has not begun.
    const std::string differs = "rec.txt:";
    const auto at = r.said.find(differs);
    ASSERT_NE(at, std::string::npos) << r.said;
    const std::size_t line = std::stoul(r.said.substr(at + differs.size()));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_LE(line, lines.size());
    EXPECT_EQ(lines[line - 1].rfind("check ", 0), 0u) << lines[line - 1];
    host::StateHash startingTable;  // what the checks count before the trace: the table the game starts with, none
    startingTable.Add("");
    EXPECT_NE(lines[line - 1].find(" " + host::StateHash::Format(startingTable.Value()) + " "), std::string::npos)
        << lines[line - 1];
}

TEST(Recording, NoCutOfARecordingVerifies) {
    const std::string dir = TempDir();
    const std::vector<std::string> lines = Lines(Recorded(dir));
    ASSERT_EQ(lines.back().rfind("end ", 0), 0u) << lines.back();
    EXPECT_EQ(Soruk(dir, "--verify rec.txt").status, 0);
    // Cut after every line but the last, and every wait shortened as a cut
    // inside its number would ("wait 70" -> "wait 7").
    std::vector<std::string> cuts;
    for (std::size_t n = 1; n < lines.size(); ++n) cuts.push_back(Join(lines, n));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("wait ", 0) != 0 || lines[i].size() < 7) continue;
        auto shorter = lines;
        shorter[i].pop_back();
        cuts.push_back(Join(shorter, shorter.size()));
    }
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        std::ofstream(dir + "/cut.txt") << cuts[i];
        const Ran r = Soruk(dir, "--verify cut.txt");
        EXPECT_TRUE(r.status == 2 || r.status == 7) << "cut " << i << ": status " << r.status << "\n" << cuts[i];
    }
}

namespace {

// Level 1 won with the testers' key and an entry by name, then level 2 the
// same, then Esc: two entries, one on each table.
std::string TwoEntries(const std::string& first, const std::string& second) {
    const std::string intro = "until getch\ntap space\nuntil getch\ntap space\n";
    const auto level = [](const std::string& name) {
        return "until play\nwait 5\ntap equals\nuntil getch\ntype " + name + "\ntap enter\nuntil getch\ntap space\n";
    };
    return intro + level(first) + level(second) + "until play\nwait 5\ntap esc\n";
}

std::vector<fs::path> Replays(const std::string& dir) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir + "/replays", ec)) found.push_back(e.path());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

TEST(Recording, EveryEntryKeepsAReplayThatProvesIt) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/game.txt") << TwoEntries("ANN", "BOB");
    ASSERT_EQ(Soruk(dir, "--input game.txt").status, 0);
    const auto replays = Replays(dir);
    ASSERT_EQ(replays.size(), 2u);
    const std::string scores = ReadFile(dir + "/SORUK.SCR");
    const struct {
        const char* stem;
        const char* verified;
    } expected[] = {{"L1-3500-ANN-", "verified: ANN scored 3500 on level 1\n"},
                    {"L2-3500-BOB-", "verified: ANN scored 3500 on level 1\nverified: BOB scored 3500 on level 2\n"}};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].stem);
        EXPECT_EQ(replays[i].filename().string().rfind(expected[i].stem, 0), 0u) << replays[i];
        const std::string replay = ReadFile(replays[i].string());
        EXPECT_EQ(replay.rfind("# keys played", 0), 0u);
        EXPECT_NE(replay.find("\nscores none\n"), std::string::npos);
        EXPECT_EQ(Lines(replay).back().rfind("end ", 0), 0u);
        // Verified on its own score file: the player's table and replays stay as they are.
        const std::string out = dir + "/out.txt";
        const Ran r = Soruk(dir, "--verify '" + replays[i].string() + "' >" + out);
        EXPECT_EQ(r.status, 0) << r.said;
        EXPECT_EQ(ReadFile(out), expected[i].verified);
    }
    EXPECT_EQ(ReadFile(dir + "/SORUK.SCR"), scores);
    EXPECT_EQ(Replays(dir).size(), 2u);

    // The tables as text, each entry with its replay.
    const std::string listed = dir + "/scores.txt";
    ASSERT_EQ(std::system(("cd '" + dir + "' && '" + SORUK_BINARY + "' --scores --no-user-scores >" + listed).c_str()),
              0);
    EXPECT_EQ(ReadFile(listed), "1\t1\tANN\t3500\t" + replays[0].string().substr(dir.size() + 1) +
                                    "\n2\t1\tBOB\t3500\t" + replays[1].string().substr(dir.size() + 1) + "\n");
    // Watched in a window: the entry's replay plays there, on its own score file.
    const Ran none = Soruk(dir, "--version >/dev/null && SDL_VIDEODRIVER=dummy '" + std::string(SORUK_BINARY) +
                                    "' --watch 3 1 --no-user-scores");
    EXPECT_EQ(none.status, 2) << none.said;
    EXPECT_NE(none.said.find("level 3 has no entry 1 with a replay"), std::string::npos) << none.said;
    // Closed while it plays (a terminate, as the window's close): a normal end.
    const int watched =
        std::system(("cd '" + dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + SORUK_BINARY +
                     "' --watch 2 1 --no-user-scores --mute 2>/dev/null & p=$!; sleep 1; kill -TERM $p; wait $p")
                        .c_str());
    EXPECT_TRUE(WIFEXITED(watched) && WEXITSTATUS(watched) == 0) << watched;
    EXPECT_EQ(ReadFile(dir + "/SORUK.SCR"), scores);
    EXPECT_EQ(Replays(dir).size(), 2u);

    // A replay that claims what the game did not do is refused.
    const std::string honest = ReadFile(replays[1].string());
    const struct {
        const char* what;
        std::string from, to;
    } lies[] = {
        {"ten points more", "entry 2 3500 \"BOB\"", "entry 2 3510 \"BOB\""},
        {"another name", "entry 1 3500 \"ANN\"", "entry 1 3500 \"ANNA\""},
        {"another level", "entry 2 3500 \"BOB\"", "entry 3 3500 \"BOB\""},
    };
    for (const auto& lie : lies) {
        SCOPED_TRACE(lie.what);
        std::string text = honest;
        const auto at = text.find(lie.from);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, lie.from.size(), lie.to);
        std::ofstream(dir + "/lie.txt") << text;
        const Ran r = Soruk(dir, "--verify lie.txt");
        EXPECT_EQ(r.status, 7) << r.said;
        const std::size_t line = static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n')) + 1;
        EXPECT_NE(r.said.find("lie.txt:" + std::to_string(line) + ": the game made no such entry"), std::string::npos)
            << r.said;
    }
}

TEST(Recording, AnEntryPushedOffItsTableTakesItsReplayWithIt) {
    const std::string dir = TempDir();
    // Eleven games win level 1 with the same score: each new entry goes above
    // the equal ones, so the eleventh pushes the first one off.
    for (int n = 1; n <= 11; ++n) {
        const std::string name = "N" + std::string(n < 10 ? "0" : "") + std::to_string(n);
        std::ofstream(dir + "/game.txt")
            << "until getch\ntap space\nuntil getch\ntap space\nuntil play\nwait 5\ntap equals\nuntil getch\ntype "
            << name << "\ntap enter\nuntil getch\ntap space\nuntil play\nwait 5\ntap esc\n";
        ASSERT_EQ(Soruk(dir, "--input game.txt").status, 0) << name;
    }
    const auto replays = Replays(dir);
    ASSERT_EQ(replays.size(), 10u);
    for (const auto& replay : replays) EXPECT_EQ(replay.filename().string().find("-N01-"), std::string::npos) << replay;
    EXPECT_EQ(replays.back().filename().string().rfind("L1-3500-N11-", 0), 0u) << replays.back();
}

namespace {

// The line of the first check at or after `from` whose trace hash is not
// the empty one, and one of the two hashes on it with its last digit changed.
std::size_t ChangeACheck(std::vector<std::string>& lines, std::size_t from, bool screen) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        std::istringstream fields(lines[i]);
        std::string word, retrace, trace, shown;
        fields >> word >> retrace >> trace >> shown;
        if (word != "check" || trace == "cbf29ce484222325" || (screen && shown.empty())) continue;
        std::string& line = lines[i];
        const std::size_t digit = screen ? line.size() - 1 : line.find(trace) + 15;
        line[digit] = line[digit] == '0' ? '1' : '0';
        return i;
    }
    return 0;
}

}  // namespace

// A replay's checks and the recording made while it plays read one hash of
// the run when the recording states its tables (this version's), and hash
// on their own when it does not (the released version's): either way a
// replay re-recorded is the same game, and one changed hash fails at its check.
TEST(Recording, OneChangedHashFailsAtItsCheckWhoeverHashes) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/game.txt") << TwoEntries("ANN", "BOB");
    ASSERT_EQ(Soruk(dir, "--input game.txt --record new.txt").status, 0);
    fs::copy_file(std::string(SORUK_TEST_DATA) + "/recording-1.0.0.txt", dir + "/old.txt");
    // Two entries with the tables read, recorded before the hashes were shared.
    fs::copy_file(std::string(SORUK_TEST_DATA) + "/recording-tables.txt", dir + "/tables.txt");
    const std::string fresh = ReadFile(dir + "/new.txt");
    ASSERT_NE(fresh.find("\ntable 01"), std::string::npos)
        << "no table read after an entry: the hash of tables is untried";
    for (const char* name : {"new.txt", "tables.txt", "old.txt"}) {
        SCOPED_TRACE(name);
        const std::string text = ReadFile(dir + "/" + name);
        // Replayed while recording: the session's hash makes the new checks.
        const Ran again = Soruk(dir, std::string("--input ") + name + " --record again.txt");
        ASSERT_EQ(again.status, 0) << again.said;
        if (std::string(name) != "old.txt") {
            EXPECT_EQ(ReadFile(dir + "/again.txt"), text);
        }
        EXPECT_EQ(Soruk(dir, "--verify again.txt").status, 0);
        for (const bool screen : {false, true}) {
            if (screen && std::string(name) == "old.txt") continue;  // it checks the trace alone
            SCOPED_TRACE(screen ? "the screen's hash" : "the trace's hash");
            std::vector<std::string> lines = Lines(text);
            const std::size_t changed = ChangeACheck(lines, lines.size() / 2, screen);
            ASSERT_GT(changed, 0u);
            std::ofstream(dir + "/changed.txt") << Join(lines, lines.size());
            const std::string retrace = lines[changed].substr(6, lines[changed].find(' ', 6) - 6);
            for (const char* how : {"--verify changed.txt", "--input changed.txt --record again.txt"}) {
                SCOPED_TRACE(how);
                const Ran r = Soruk(dir, how);
                EXPECT_EQ(r.status, 7) << r.said;
                EXPECT_NE(r.said.find("changed.txt:" + std::to_string(changed + 1) +
                                      ": the game differs from the recording at retrace " + retrace),
                          std::string::npos)
                    << r.said;
            }
        }
    }
}
