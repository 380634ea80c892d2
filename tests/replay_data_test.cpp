// A replay is data: whoever sent it, it names no file to write, plays on a
// table of its own, and states every table its game read, so that two games
// on one file both prove themselves and an edited table does not.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "host/device.h"
#include "host/options.h"
#include "host/session.h"
#include "pc/machine.h"
#include "soruk/game.h"
#include "tests/support/run.h"
#include "tests/support/score_file.h"

namespace fs = std::filesystem;
using soruk_test::ReadFile;
using soruk_test::Record;
using soruk_test::TempDir;

namespace {

struct Ran {
    int status = -1;
    std::string out, err;
};

// The game in dir with these options (headless unless they say otherwise),
// after the shell's own words in before (a limit, say).
Ran Soruk(const std::string& dir, const std::string& options, const std::string& before = {}) {
    const std::string out = dir + "/out.txt", err = dir + "/err.txt";
    const int raw = std::system(
        ("cd '" + dir + "' && " + before + " '" + SORUK_BINARY + "' " + options + " >'" + out + "' 2>'" + err + "'")
            .c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFile(out), ReadFile(err)};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string Without(const std::string& text, const std::vector<std::string>& starts) {
    std::string kept;
    for (const std::string& line : Lines(text)) {
        bool drop = false;
        for (const std::string& s : starts) drop = drop || line.rfind(s, 0) == 0;
        if (!drop) kept += line + "\n";
    }
    return kept;
}

// The intro, level 1 passed with the equals key, a name typed after a while
// on the table (so that checks land on it), the next briefing, then Esc.
std::string EntryGame(const std::string& name) {
    return "until getch\ntap space\nuntil getch\ntap space\nuntil play\nwait 5\ntap equals\n"
           "until getch\nwait 150\ntype " +
           name + "\ntap enter\nuntil getch\ntap space\nuntil play\nwait 5\ntap esc\n";
}

// A recording of that game in dir, on the score file the dir holds.
std::string Recorded(const std::string& dir, const std::string& name = "ann") {
    std::ofstream(dir + "/game.txt") << EntryGame(name);
    const Ran made = Soruk(dir, "--headless --input game.txt --record rec.txt");
    EXPECT_EQ(made.status, 0) << made.err;
    return ReadFile(dir + "/rec.txt");
}

std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) hex += {kHex[c >> 4], kHex[c & 15]};
    return hex;
}

// A recording's shot lines name no files, in --verify and in a plain replay:
// a line added to one received from someone else writes nothing anywhere.
TEST(ReplayIsData, ARecordingsShotLinesWriteNothing) {
    const std::string dir = TempDir();
    const std::string rec = Recorded(dir);
    std::ofstream(dir + "/notes.txt") << "my notes";
    const std::vector<std::string> lines = Lines(rec);
    std::string evil;
    for (std::size_t i = 0; i < lines.size(); ++i)
        evil += lines[i] + "\n" + (i == 2 ? "shot " + dir + "/notes.txt\nshot new.png\n" : "");
    std::ofstream(dir + "/evil.txt") << evil;
    for (const std::string how : {"--headless --verify evil.txt", "--headless --input evil.txt"}) {
        SCOPED_TRACE(how);
        const Ran r = Soruk(dir, how);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadFile(dir + "/notes.txt"), "my notes");
        EXPECT_FALSE(fs::exists(dir + "/new.png"));
        EXPECT_NE(r.err.find("evil.txt is a recording: its shot lines write no pictures"), std::string::npos) << r.err;
    }
    EXPECT_NE(Soruk(dir, "--headless --verify evil.txt").out.find("verified: ANN scored 3500 on level 1"),
              std::string::npos);
}

// A recording that does not state its score file (cut, edited or from the
// first version) plays on an empty table of its own: the player's table and
// replays are neither read nor written.
TEST(ReplayIsData, ARecordingWithoutItsScoresLinePlaysOnAnEmptyTableOfItsOwn) {
    const std::string dir = TempDir();
    const std::string rec = Recorded(dir);
    const std::string mine = Record(1, {{"ZED", 9000}, {"YAN", 8000}});
    std::ofstream(dir + "/SORUK.SCR", std::ios::binary) << mine;
    fs::remove_all(dir + "/replays");
    std::ofstream(dir + "/bare.txt") << Without(rec, {"scores "});
    for (const std::string how : {"--headless --input bare.txt", "--headless --verify bare.txt"}) {
        SCOPED_TRACE(how);
        const Ran r = Soruk(dir, how);
        EXPECT_NE(r.err.find("bare.txt states no score file: it plays on an empty table of its own"), std::string::npos)
            << r.err;
        EXPECT_EQ(ReadFile(dir + "/SORUK.SCR"), mine);
        EXPECT_FALSE(fs::exists(dir + "/replays"));
    }
}

// What the game read of its table is in the recording and in its checks: an
// edited table, at the start or at a read, is caught, and so is a recording
// of this version dressed as one of the first (which stated no tables).
TEST(ReplayIsData, AnEditedTableIsCaught) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/SORUK.SCR", std::ios::binary) << Record(1, {{"ZED", 9000}, {"YAN", 800}});
    const std::string rec = Recorded(dir);
    ASSERT_EQ(Soruk(dir, "--headless --verify rec.txt").status, 0);
    const std::string start = "scores " + Hex(Record(1, {{"ZED", 9000}, {"YAN", 800}}));
    ASSERT_NE(rec.find(start + "\n"), std::string::npos) << rec;
    ASSERT_NE(rec.find("\ntable " + Hex(Record(1, {{"ZED", 9000}, {"YAN", 800}})) + "\n"), std::string::npos) << rec;
    const std::string other = Hex(Record(1, {{"ZED", 9000}, {"YAN", 700}}));
    std::string oldForm;
    for (const std::string& line : Lines(Without(rec, {"version", "table", "scores", "end"})))
        oldForm += (line.rfind("check ", 0) == 0 ? line.substr(0, line.rfind(' ')) : line) + "\n";
    const struct {
        const char* what;
        std::string text;
        int status;
    } cases[] = {
        {"the starting table edited", std::string(rec).replace(rec.find(start), start.size(), "scores " + other), 7},
        {"a table read edited", std::string(rec).replace(rec.find("\ntable ") + 7, other.size(), other), 7},
        {"no version line, the tables kept", Without(rec, {"version"}), 2},
        {"dressed as the first version", oldForm, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir + "/edited.txt") << c.text;
        const Ran r = Soruk(dir, "--headless --verify edited.txt");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.find("verified:"), std::string::npos) << r.out;
    }
}

// A device that stands for a second game on the same score file: while this
// game waits for its name, the other finishes and writes its entry.
class SecondGame final : public host::Device {
public:
    explicit SecondGame(std::string scoreFile) : scoreFile_(std::move(scoreFile)) {}
    bool Live() const override { return false; }
    std::int64_t NowNs() override { return 0; }
    void SleepUntil(std::int64_t) override {}
    void Poll(const host::Moment&, const host::Screen&, host::DeviceInput&) override {}
    void Show(const host::Screen&, std::uint64_t) override {}
    void Mode(int) override {}
    void Speaker(std::int64_t, std::int64_t, std::uint32_t) override {}
    bool Picture(const std::string&, const host::Screen&, std::string&) override { return true; }
    void Announced(const host::Announcement& news) override {
        if (news.kind == host::Announcement::Kind::NameEntry)
            std::ofstream(scoreFile_, std::ios::binary) << Record(1, {{"BOB", 5000}});
    }
    void Close() override {}

private:
    std::string scoreFile_;
};

// Two games on one table: the one that started first met the other's entry
// when it wrote its own, and its recording says so, and verifies.
TEST(TwoGames, TheFirstGamesRecordingVerifiesThoughTheOtherWroteMeanwhile) {
    const std::string dir = TempDir();
    const fs::path old = fs::current_path();
    fs::create_directory_symlink(fs::path(SORUK_BINARY).parent_path() / "IMAGES", dir + "/IMAGES");
    std::ofstream(dir + "/game.txt") << EntryGame("ann");
    fs::current_path(dir);
    host::SessionOptions options;
    options.input = dir + "/game.txt";
    options.record = dir + "/first.txt";
    options.filesDir = dir;
    int status = -1;
    auto session = host::Session::Make(options, {}, status);
    ASSERT_TRUE(session) << status;
    session->Attach(std::make_unique<SecondGame>(dir + "/SORUK.SCR"));
    host::Session* run = session.get();
    pc::PowerOn(std::move(session), dir);
    ResetGameState();
    InitGame();
    Introduce();
    Play();
    EndGame();
    EXPECT_EQ(run->Shutdown(0), 0);
    pc::PowerOff();
    ResetGameState();
    fs::current_path(old);
    // Both entries are kept, the first game's below the other's.
    EXPECT_EQ(ReadFile(dir + "/SORUK.SCR"), Record(1, {{"BOB", 5000}, {"ANN", 3500}}));

    const std::string elsewhere = TempDir();
    fs::copy_file(dir + "/first.txt", elsewhere + "/first.txt");
    const Ran r = Soruk(elsewhere, "--headless --verify first.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("verified: ANN scored 3500 on level 1"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(elsewhere + "/SORUK.SCR")) << "verified on a table of its own";
}

// A replay is kept whole or not at all: what a killed writer left is cleared
// and never listed, and a write past a size limit is said, the score kept.
TEST(ReplayFiles, AreWholeOrAbsent) {
    const std::string dir = TempDir();
    fs::create_directories(dir + "/replays");
    // A process that is surely gone: one of ours, reaped.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string stale = dir + "/replays/L1-3500-ANN-20261225-011608.txt.tmp" + std::to_string(gone);
    std::ofstream(stale) << "half a repl";
    EXPECT_EQ(Soruk(dir, "--scores --no-user-scores").out, "");
    std::ofstream(dir + "/game.txt") << EntryGame("ann");
    EXPECT_EQ(Soruk(dir, "--headless --input game.txt").status, 0);
    EXPECT_FALSE(fs::exists(stale));
    const Ran listed = Soruk(dir, "--scores --no-user-scores");
    EXPECT_EQ(Lines(listed.out).size(), 1u) << listed.out;

    // 512 bytes a file: the score file fits, its replay does not.
    const std::string small = TempDir();
    std::ofstream(small + "/game.txt") << EntryGame("ann");
    const Ran r = Soruk(small, "--headless --input game.txt", "ulimit -f 1 &&");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("the replay of ANN's 3500 could not be kept"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(small + "/SORUK.SCR"), Record(1, {{"ANN", 3500}}));
    for (const auto& e : fs::directory_iterator(small + "/replays")) ADD_FAILURE() << e.path() << " is left";
}

// Where a game keeps its table: a game in a window (from a terminal, the menu
// or scripts/play.sh) in the player's data directory, whatever directory it
// was started from, saying that an older table there is left as it was; with
// --no-user-scores, and headless, in the current directory.
TEST(ScoreFiles, AWindowsGameKeepsItsTableWithThePlayer) {
    const struct {
        const char* options;
        bool kept;  // in the data directory
    } cases[] = {
        {"--input game.txt", true},
        {"--input game.txt --no-user-scores", false},
        {"--headless --input game.txt", false},
        {"--headless --input game.txt --user-scores", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string dir = TempDir(), data = dir + "/home/.local/share/soruk";
        const std::string old = Record(1, {{"OLD", 100}});
        std::ofstream(dir + "/SORUK.SCR", std::ios::binary) << old;
        std::ofstream(dir + "/game.txt") << EntryGame("ann");
        const Ran r = Soruk(dir, c.options, "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy HOME='" + dir + "/home'");
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string table = ReadFile((c.kept ? data : dir) + "/SORUK.SCR");
        EXPECT_NE(table.find("ANN"), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(dir + "/replays"), !c.kept);
        EXPECT_EQ(fs::exists(data + "/replays"), c.kept);
        if (c.kept) {
            EXPECT_EQ(ReadFile(dir + "/SORUK.SCR"), old);
        }
        const bool said = r.err.find("the SORUK.SCR here is left as it was") != std::string::npos;
        EXPECT_EQ(said, c.kept && std::string(c.options).find("--headless") == std::string::npos) << r.err;
        // The listing reads the same table the game wrote.
        const Ran listed = Soruk(dir, c.kept ? "--scores" : "--scores --no-user-scores", "HOME='" + dir + "/home'");
        const std::string replays = (c.kept ? data + "/" : std::string()) + "replays/L1-3500-ANN-";
        EXPECT_NE(listed.out.find("1\t1\tANN\t3500\t" + replays), std::string::npos) << listed.out;
    }
}

// Names are data: --scores prints any byte of a name so that it reaches the
// terminal as text and keeps the columns.
TEST(ScoreListing, NamesPrintSafely) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/SORUK.SCR", std::ios::binary)
        << Record(1, {{"\x1b[2J\a", 900}, {"A\tB\rC\\", 800}, {"\xe9t\xe9", 700}});
    const Ran r = Soruk(dir, "--scores --no-user-scores");
    EXPECT_EQ(r.out,
              "1\t1\t\\x1b[2J\\x07\t900\t-\n"
              "1\t2\tA\\x09B\\x0dC\\x5c\t800\t-\n"
              "1\t3\t\\xe9t\\xe9\t700\t-\n");
}

// A score file longer than the game ever writes is still read whole by the
// game: it is listed, and a game on it is recorded and verifies.
TEST(ScoreListing, ALongScoreFileIsListedAndRecorded) {
    const std::string dir = TempDir();
    std::string bytes;
    for (std::uint16_t level = 6; level < 26; ++level) bytes += Record(level, {{"X", level}});
    bytes += Record(1, {{"ZED", 9000}});
    ASSERT_GT(bytes.size(), 3000u);
    std::ofstream(dir + "/SORUK.SCR", std::ios::binary) << bytes;
    EXPECT_NE(Soruk(dir, "--scores --no-user-scores").out.find("1\t1\tZED\t9000\t-\n"), std::string::npos);
    const std::string rec = Recorded(dir);
    EXPECT_NE(rec.find("scores " + Hex(bytes) + "\n"), std::string::npos);
    const std::string elsewhere = TempDir();
    fs::copy_file(dir + "/rec.txt", elsewhere + "/rec.txt");
    const Ran r = Soruk(elsewhere, "--headless --verify rec.txt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("verified: ANN scored 3500 on level 1"), std::string::npos) << r.out;
}

}  // namespace

namespace {

// A recording played to its end line is a whole replay: its run ends with 0
// where the game then waits for a key; a hand-written script that ends so is
// cut short, as before (4).
TEST(ReplayIsData, ARecordingPlayedToItsEndIsAWholeReplay) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/brief.txt") << "until getch\ntap space\nuntil getch\n";
    const Ran made = Soruk(dir, "--headless --input brief.txt --record rec.txt");
    EXPECT_EQ(made.status, 4) << made.err;
    const Ran replayed = Soruk(dir, "--headless --input rec.txt");
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(replayed.err.find("ended while the game waits"), std::string::npos) << replayed.err;
    std::ofstream(dir + "/cut.txt") << Without(ReadFile(dir + "/rec.txt"), {"end "});
    EXPECT_EQ(Soruk(dir, "--headless --input cut.txt").status, 4) << "without its end line it is cut short";
}

}  // namespace
