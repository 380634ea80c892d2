// The score file, placing a score, and the name entry on the high-score screen.
#include "engine/hiscore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/32bit.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "tests/support/fake_host.h"
#include "tests/support/readonly.h"
#include "tests/support/run.h"
#include "tests/support/score_file.h"

namespace fs = std::filesystem;
using namespace soruk_test;

namespace {

// GetPlayerName starts its drawing by filling all 64000 bytes with 0. One byte still at 0x55
// afterwards therefore means the clear missed it, and a screen full of them means the method
// returned before drawing.
constexpr std::uint8_t kPaint = 0x55;

// The record is packed: read its scores by value, never by reference.
std::int32_t Score(const ScoreBoard& board, int i) {
    return board.Scores[i];
}

// Gives each test its own directory, a powered-up machine in mode 13h and a HighScore. Tests of
// placing and typing fill the table with SetBoard and call GetPlayerName directly; tests of the
// file go through CheckHighScore, which reads the table from disk and overwrites Scr. Keys must be
// queued on host_ before either call, because the name entry loop runs until Enter or the
// thirteenth character.
class HiScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir();
        old_ = fs::current_path();
        // ScrFlnm is a bare file name, so the game finds the file through the current directory,
        // while the helpers below build its path from dir_. Both must point to the same place.
        fs::current_path(dir_);
        auto h = std::make_unique<FakeHost>();
        // The pointer is taken before h is moved into PowerOn. Ownership goes with the move, and
        // host_ merely borrows the object to queue keys and read counters.
        host_ = h.get();
        host_->answerGetch = true;
        pc::PowerOn(std::move(h));
        SetVideo(0x13);
        hs_.ScrFlnm = "SORUK.SCR";
        // Anything drawn shows up against this.
        std::memset(pc::VideoMemory(), kPaint, 64000);
    }
    void TearDown() override {
        pc::PowerOff();
        // The old directory is restored before dir_ is deleted. Otherwise the process would stand
        // in a removed directory, and current_path() in the next SetUp would fail.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // True as long as no byte has changed since the last painting. Together with an unchanged
    // keyWaits it shows that the name entry was never reached.
    bool ScreenUntouched() const {
        const std::uint8_t* v = pc::VideoMemory();
        for (int i = 0; i < 64000; ++i)
            if (v[i] != kPaint) return false;
        return true;
    }
    void WriteScoreFile(const std::string& bytes) const {
        // Opening the stream truncates, so the file holds exactly these bytes, and the temporary
        // closes at the end of the statement, before the game opens the file.
        std::ofstream(dir_ + "/SORUK.SCR", std::ios::binary) << bytes;
    }
    std::string ScoreFile() const { return ReadFile(dir_ + "/SORUK.SCR"); }
    bool ScoreFileExists() const { return fs::exists(dir_ + "/SORUK.SCR"); }

    // Builds the table in memory without a file. Zeroing it first gives entries left out an empty
    // name and score 0. At most ten entries fit the arrays.
    void SetBoard(std::uint16_t marker, const std::vector<Entry>& entries) {
        std::memset(&hs_.Scr, 0, sizeof hs_.Scr);
        hs_.Scr.Marker = marker;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // No terminator is copied: a shorter name is ended by the zeros already there, and a
            // name of 20 characters fills its field without one.
            std::memcpy(hs_.Scr.Names[i], entries[i].name.data(), std::min<std::size_t>(entries[i].name.size(), 20));
            hs_.Scr.Scores[i] = entries[i].score;
        }
    }
    std::string Name(int i) const { return std::string(hs_.Scr.Names[i], strnlen(hs_.Scr.Names[i], 20)); }

    std::string dir_;
    fs::path old_;
    FakeHost* host_ = nullptr;
    HighScore hs_;
};

// ---- Placing a score ------------------------------------------------------

struct PlaceCase {
    const char* what;
    std::vector<std::int32_t> before;  // missing entries are 0
    long score;
    int index;  // -1: not placed
};

// PlaceOf looks from entry 9 upwards for the first score above the new one and returns the entry
// below it. For 300 in {500, 300, 300, 100} it passes the zeros, 100 and both 300s, stops at 500
// in entry 0 and returns 1, so the older 300s move to entries 2 and 3. In an empty table nothing
// is above 0, so a score of 0 goes to entry 0.
TEST_F(HiScoreTest, PlacesBelowTheLowestEntryThatBeatsIt) {
    const std::vector<std::int32_t> full = {900, 850, 800, 750, 700, 650, 600, 550, 501, 500};
    const PlaceCase cases[] = {
        {"equal scores: the newest first", {500, 300, 300, 100}, 300, 1},
        {"an empty table takes any score at the top", {}, 0, 0},
        {"a new best", {500, 300}, 501, 0},
        {"a full table refuses a lower score", full, 499, -1},
        {"a full table takes an equal score last", full, 500, 9},
        {"scores compare signed", {10, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < c.before.size(); ++i) entries.push_back({"E" + std::to_string(i), c.before[i]});
        SetBoard(3, entries);
        // A copy by value, since GetPlayerName shifts the entries of Scr in place.
        const ScoreBoard before = hs_.Scr;
        // A case that places its score leaves the screen drawn, so it is painted again for the
        // next one. The key waits likewise add up over the cases, which is why their count is
        // noted here and compared later.
        std::memset(pc::VideoMemory(), kPaint, 64000);
        const int waits = host_->keyWaits;
        host_->Type("NEW");
        host_->Stroke("enter");

        hs_.GetPlayerName(c.score);

        if (c.index < 0) {
            // The struct is packed, so it has no padding bytes that could differ between equal
            // tables.
            EXPECT_EQ(0, std::memcmp(&before, &hs_.Scr, sizeof before)) << "the table must not change";
            EXPECT_TRUE(ScreenUntouched()) << "nothing may be shown";
            EXPECT_EQ(waits, host_->keyWaits) << "no key may be read";
            // The refused score left "NEW" and Enter unread; the next case would otherwise receive
            // them ahead of its own keys.
            host_->strokes.clear();
            continue;
        }
        EXPECT_EQ(3, hs_.Scr.Marker);
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            // Entry i came from old entry i (above the new one) or i - 1 (below it).
            const int from = i < c.index ? i : i - 1;
            if (i == c.index) {
                EXPECT_EQ(c.score, Score(hs_.Scr, i));
                EXPECT_EQ("NEW", Name(i));
            } else {
                // Compares the text and its terminator, which is as much as MoveName copies; bytes
                // further on may be left from the name that stood there. The names here have two
                // characters at most, so the extra byte stays inside the field.
                EXPECT_EQ(0, std::memcmp(before.Names[from], hs_.Scr.Names[i], strnlen(before.Names[from], 20) + 1));
                EXPECT_EQ(Score(before, from), Score(hs_.Scr, i));
            }
        }
        EXPECT_EQ(0, host_->starved);
    }
}

// The shift moves each name's text with its terminator; the bytes behind it
// stay, so the file is what the game always wrote.
TEST_F(HiScoreTest, ShiftMovesTextAndTerminatorOnly) {
    SetBoard(1, {{"AB", 900}, {"LONGNAME", 800}});
    host_->Type("X");
    host_->Stroke("enter");
    // The shift runs from the bottom up. "LONGNAME" and its terminator go to entry 2 first, then
    // the three bytes of "AB" overwrite the start of entry 1, where "GNAME" stays behind the
    // terminator. In entry 0 the X replaces the first byte and the closing zero replaces the old
    // B.
    hs_.GetPlayerName(1000);
    EXPECT_EQ(0, std::memcmp(hs_.Scr.Names[0], "X\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20));
    EXPECT_EQ(0, std::memcmp(hs_.Scr.Names[1], "AB\0GNAME\0\0\0\0\0\0\0\0\0\0\0\0", 20));
    EXPECT_EQ(0, std::memcmp(hs_.Scr.Names[2], "LONGNAME\0\0\0\0\0\0\0\0\0\0\0\0", 20));
}

// ---- The screen -----------------------------------------------------------

TEST_F(HiScoreTest, DrawsTheTableAndTheNewRow) {
    SetBoard(2, {{"ALICE", 4000}, {"ZED", 3200}, {"CAROL", 3000}, {"", 0}});
    host_->Type("bob");
    host_->Stroke("enter");
    // 3200 in entry 1 is the lowest score above 3100, so the new entry is 2 and its row is 4 + 2 *
    // 2 = 8. CAROL moves to entry 3.
    hs_.GetPlayerName(3100);  // entry 2

    int left = 0;
    for (int i = 0; i < 64000; ++i) left += pc::VideoMemory()[i] == kPaint;
    EXPECT_EQ(0, left) << "the whole screen is cleared first";
    // Eleven characters centred in 40 columns start at (40 - 11) / 2 = 14, the half dropped.
    EXPECT_TRUE(TextShows(1, 14, "HIGH SCORES", 2));
    // The null stands for the new row, whose name is typed in colour 6 and checked separately
    // below; the other names are drawn in colour 4.
    const char* names[] = {"ALICE", "ZED", nullptr, "CAROL", "", "", "", "", "", ""};
    const char* scores[] = {"4000", "3200", "3100", "3000", "0", "0", "0", "0", "0", "0"};
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        const int row = 4 + 2 * i;
        EXPECT_TRUE(TextShows(row, 2, std::to_string(i + 1) + ".", 4));
        if (names[i] != nullptr) {
            EXPECT_TRUE(TextShows(row, 6, names[i], 4));
            EXPECT_TRUE(CellBlank(row, 6 + static_cast<int>(std::strlen(names[i]))));
        }
        EXPECT_TRUE(TextShows(row, 30, scores[i], 4));
    }
    // The typed name in colour 6, the cursor mark after it.
    EXPECT_TRUE(TextShows(8, 6, "BOB", 6));
    // Three letters move the column from 6 to 9, where the mark is drawn before the wait for
    // Enter. Enter ends the loop without erasing it.
    EXPECT_TRUE(CellShows(8, 9, 196, 6));
    EXPECT_TRUE(CellBlank(8, 10));
    EXPECT_EQ("BOB", Name(2));
    EXPECT_EQ(0, host_->starved);
}

TEST_F(HiScoreTest, NewLastEntryIsOnRow22) {
    std::vector<Entry> full;
    for (int i = 0; i < 10; ++i) full.push_back({"P" + std::to_string(i), 1000 - 10 * i});
    SetBoard(1, full);
    host_->Stroke("enter");
    // The table runs from 1000 down to 910. The new 910 equals entry 9 and is beaten by 920 in
    // entry 8, so it takes entry 9, on row 4 + 2 * 9 = 22, and P9 drops out.
    hs_.GetPlayerName(910);
    EXPECT_TRUE(TextShows(22, 2, "10.", 4));
    EXPECT_TRUE(CellShows(22, 6, 196, 6));
    EXPECT_TRUE(TextShows(22, 30, "910", 4));
    EXPECT_TRUE(TextShows(20, 6, "P8", 4));
}

// ---- Typing the name ------------------------------------------------------

struct KeyCase {
    const char* what;
    std::vector<const char*> keys;
    const char* name;
    int mark;  // column of the cursor mark left on screen, -1 for none
};

// Backspace moves the column back but leaves the letter in the table until it is overwritten or
// cut off. After a, b, c the column is 9; two Backspaces bring it to 7, x is stored there and the
// column becomes 8. Enter then writes the terminator over the old C, which gives "AX" with the
// mark at column 8.
TEST_F(HiScoreTest, NameEntryKeys) {
    const KeyCase cases[] = {
        {"Enter first gives an empty name", {"enter"}, "", 6},
        {"b o b Enter", {"b", "o", "b", "enter"}, "BOB", 9},
        {"Backspace first keeps the name empty", {"backspace", "enter"}, "", 6},
        {"a b Backspace c", {"a", "b", "backspace", "c", "enter"}, "AC", 8},
        {"two Backspaces", {"a", "b", "c", "backspace", "backspace", "x", "enter"}, "AX", 8},
        {"letters upper-cased, digits and space kept", {"a", "space", "1", "z", "0", "enter"}, "A 1Z0", 11},
        // Left arrow and F7 send 0 and then 4Bh ('K') and 41h ('A'): the
        // second byte must not count as a letter.
        {"extended keys are read whole and ignored", {"left", "f7", "f1", "down", "enter"}, "", 6},
        {"Esc, punctuation and Tab do nothing", {"esc", "minus", "period", "tab", "equals", "enter"}, "", 6},
        {"thirteen characters end the entry",
         {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"},
         "ABCDEFGHIJKLM",
         -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty table puts 3000 in entry 0, so every case is typed on row 4.
        SetBoard(1, {});
        // The thirteen-character case leaves its last key in the queue on purpose, so the queue is
        // emptied before each case.
        host_->strokes.clear();
        for (const char* k : c.keys) host_->Stroke(k);
        hs_.GetPlayerName(3000);

        const std::string name = c.name;
        EXPECT_EQ(name, Name(0));
        EXPECT_EQ(0, hs_.Scr.Names[0][name.size()]) << "terminated";
        EXPECT_TRUE(TextShows(4, 6, name, 6));
        if (c.mark >= 0) {
            EXPECT_TRUE(CellShows(4, c.mark, 196, 6));
            // The cells after the mark must be blank, which shows that Backspace erased both the
            // old mark and the letters it passed.
            for (int col = c.mark + 1; col < 20; ++col) EXPECT_TRUE(CellBlank(4, col)) << col;
            EXPECT_TRUE(host_->strokes.empty()) << "the entry ends at Enter";
        } else {
            // The thirteenth character stands in column 6 + 12 = 18. The column then becomes 19,
            // which ends the loop before another mark is drawn or another key is read.
            EXPECT_TRUE(CellShows(4, 18, 'M', 6));
            EXPECT_TRUE(CellBlank(4, 19)) << "no mark after the thirteenth character";
            EXPECT_EQ(1u, host_->strokes.size()) << "the fourteenth key is not read";
        }
        EXPECT_EQ(0, host_->starved);
    }
}

// ---- The score file -------------------------------------------------------

TEST_F(HiScoreTest, NoFileCreatesOneRecord) {
    host_->Type("ALICE");
    host_->Stroke("enter");
    // The missing file is created empty, so the search ends at position 0 and the new record
    // becomes the whole file.
    hs_.CheckHighScore(1, 3000);
    EXPECT_EQ(Record(1, {{"ALICE", 3000}}), ScoreFile());
}

// The file is only ever created where there is none: a link left where it
// belongs, pointing nowhere, makes no file where it points.
TEST_F(HiScoreTest, ALinkToNowhereIsNotFollowedToMakeTheFile) {
    fs::create_symlink(dir_ + "/elsewhere", dir_ + "/SORUK.SCR");
    host_->Type("ALICE");
    host_->Stroke("enter");
    hs_.CheckHighScore(1, 3000);
    EXPECT_FALSE(fs::exists(dir_ + "/elsewhere"));
    EXPECT_TRUE(fs::is_symlink(dir_ + "/SORUK.SCR"));
}

TEST_F(HiScoreTest, NewLevelAppendsAndKnownLevelIsRewrittenInPlace) {
    const std::string r1 = Record(1, {{"ANN", 3500}});
    const std::string r2 = Record(2, {{"BOB", 2500}});
    WriteScoreFile(r1 + r2);

    host_->Type("CAROL");
    host_->Stroke("enter");
    // Level 3 is not found in the two records, so the search ends at 2 * 242 = 484 and the new
    // record goes there. In the second half level 2 is found at 242 and its 242 bytes are replaced
    // without moving anything else.
    hs_.CheckHighScore(3, 3000);
    EXPECT_EQ(r1 + r2 + Record(3, {{"CAROL", 3000}}), ScoreFile()) << "appended at 484";

    WriteScoreFile(r1 + r2);
    host_->Type("DAVE");
    host_->Stroke("enter");
    hs_.CheckHighScore(2, 2600);
    EXPECT_EQ(r1 + Record(2, {{"DAVE", 2600}, {"BOB", 2500}}), ScoreFile()) << "rewritten at 242";
}

// The host hears of the name entry from the game: it begins once the table
// is drawn and ends with the name typed; the entry and the one it pushed off
// follow once the table is on disk. A score that makes no place says nothing.
TEST_F(HiScoreTest, TheNameEntryAndTheEntriesAreAnnounced) {
    std::vector<Entry> full;
    for (int i = 0; i < 10; ++i) full.push_back({"HI" + std::to_string(i), 900 - 10 * i});
    WriteScoreFile(Record(1, full));
    host_->Type("BOB");
    host_->Stroke("enter");
    hs_.CheckHighScore(1, 895);
    EXPECT_EQ(host_->events, (std::vector<std::string>{"reading 1", "read 1 242 bytes", "name 1 895 (2)",
                                                       "named 1 895 BOB (2)", "reading 1", "read 1 242 bytes",
                                                       "entry 1 895 BOB (2)", "dropped 1 810 HI9 (10)"}));
    host_->events.clear();
    hs_.CheckHighScore(1, 5);
    EXPECT_EQ(host_->events, (std::vector<std::string>{"reading 1", "read 1 242 bytes"}));
}

// Each read of the table is told with the bytes it took, as far as it read:
// up to the level's table, or the whole file with a partial record at its end.
TEST_F(HiScoreTest, EveryReadOfTheTableIsToldWithTheBytesItTook) {
    const std::string file = Record(1, {{"ANN", 900}}) + Record(2, {{"BOB", 800}}) + "xyz";
    const struct {
        unsigned level;
        std::size_t bytes;
    } reads[] = {{1, 242}, {2, 484}, {3, file.size()}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.level);
        WriteScoreFile(file);
        host_->news.clear();
        hs_.CheckHighScore(r.level, -1);  // below every entry: read, and no name asked
        ASSERT_EQ(host_->news.size(), 2u);
        EXPECT_EQ(host_->news[0].kind, host::Announcement::Kind::TableReading);
        EXPECT_EQ(host_->news[1].kind, host::Announcement::Kind::TableRead);
        EXPECT_EQ(host_->news[1].text, file.substr(0, r.bytes));
    }
    std::filesystem::remove(dir_ + "/SORUK.SCR");
    host_->news.clear();
    hs_.CheckHighScore(4, -1);
    ASSERT_EQ(host_->news.size(), 2u) << "a new file is read too, empty";
    EXPECT_EQ(host_->news[1].text, "");
}

TEST_F(HiScoreTest, FullTableRefusesLowerScoreAndWritesRecordBack) {
    std::vector<Entry> full;
    for (int i = 0; i < 9; ++i) full.push_back({"HI" + std::to_string(i), 900 - 10 * i});
    full.push_back({"LOW", 500});
    const std::string bytes = Record(4, {{"X", 2500}}) + Record(1, full);
    WriteScoreFile(bytes);
    // All ten entries, 900 down to 820 and then 500, beat 499. PlaceOf returns 10, GetPlayerName
    // returns at once, and CheckHighScore closes the file without writing a record.
    hs_.CheckHighScore(1, 499);
    EXPECT_EQ(bytes, ScoreFile());
    EXPECT_TRUE(ScreenUntouched());
    EXPECT_EQ(0, host_->keyWaits);
}

TEST_F(HiScoreTest, ReadOnlyFileLosesNothingAndShowsNothing) {
    const std::string bytes = Record(1, {{"ANN", 3500}}) + Record(2, {{"BOB", 2500}});
    WriteScoreFile(bytes);
    ReadOnly guard(dir_ + "/SORUK.SCR");
    if (!guard.ok()) GTEST_SKIP() << "cannot make a file read-only here";
    // Level 1 has a table and level 3 has none, so both an update and an append are tried. The
    // file is there, so the failed open does not lead to creating it, and CheckHighScore returns
    // before the name entry.
    for (unsigned lvl : {1u, 3u}) {
        hs_.CheckHighScore(lvl, 3000);
        EXPECT_EQ(bytes, ScoreFile()) << "every level's table survives";
    }
    EXPECT_TRUE(ScreenUntouched());
    EXPECT_EQ(0, host_->keyWaits);
}

// A file that exists but cannot be opened for update (here: write-only, so
// only creating it anew would succeed) is left alone, never truncated.
TEST_F(HiScoreTest, FileThatCannotBeOpenedForUpdateIsNeverTruncated) {
    const std::string path = dir_ + "/SORUK.SCR";
    const std::string bytes = Record(1, {{"ANN", 3500}}) + Record(2, {{"BOB", 2500}});
    WriteScoreFile(bytes);
    ::chmod(path.c_str(), 0222);
    // Returns its result instead of using an expectation, because it may run in a child process
    // that can report back through its exit code alone: 0 for success, 1 for something shown or a
    // key awaited, 2 when the user could not be changed. The group is changed before the user,
    // while the process still has the right to do so.
    auto attempt = [&] {
        hs_.CheckHighScore(3, 3000);
        return ScreenUntouched() && host_->keyWaits == 0;
    };
    if (::geteuid() == 0) {
        // Permissions do not bind root: try it as nobody in a child process.
        EXPECT_EXIT(
            {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(2);
                std::_Exit(attempt() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        EXPECT_TRUE(attempt());
    }
    ::chmod(path.c_str(), 0644);
    // The file must be made readable again before this comparison, since mode 0222 keeps an
    // ordinary user from reading it.
    EXPECT_EQ(bytes, ScoreFile());
}

TEST_F(HiScoreTest, UnwritableDirectoryShowsNothing) {
    ReadOnly guard(dir_);
    if (!guard.ok()) GTEST_SKIP() << "cannot make a directory read-only here";
    // Opening for update finds no file, and creating one fails as well, so there is nothing to
    // lock and the player is not asked for a name.
    hs_.CheckHighScore(1, 3000);
    EXPECT_FALSE(ScoreFileExists());
    EXPECT_TRUE(ScreenUntouched());
    EXPECT_EQ(0, host_->keyWaits);
}

// The torn record is 100 bytes long and still begins with marker 3, so accepting a short read
// would find a table for level 3. After two whole records the search stops at 484 instead, and the
// new 242 bytes cover the torn ones. When level 1 is found at 0, its record is rewritten in place
// and the tail stays as it was.
TEST_F(HiScoreTest, PartialRecordAtTheEndIsNeverATable) {
    const std::string r1 = Record(1, {{"ANN", 3500}});
    const std::string r2 = Record(2, {{"BOB", 2500}});
    // A torn record of level 3, as a cut-short write would leave it.
    const std::string torn3 = Record(3, {{"FAKE", 9999}}).substr(0, 100);
    struct Case {
        const char* what;
        std::string file;
        unsigned level;
        std::string expect;
    };
    const Case cases[] = {
        {"a torn record of the same level is replaced", r1 + r2 + torn3, 3, r1 + r2 + Record(3, {{"EVE", 3000}})},
        {"a file shorter than one record", torn3, 3, Record(3, {{"EVE", 3000}})},
        {"a single stray byte", r1 + std::string(1, '\x03'), 2, r1 + Record(2, {{"EVE", 3000}})},
        {"a whole record before the tail is still found", r1 + torn3, 1,
         Record(1, {{"ANN", 3500}, {"EVE", 3000}}) + torn3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteScoreFile(c.file);
        host_->Type("EVE");
        host_->Stroke("enter");
        hs_.CheckHighScore(c.level, 3000);
        EXPECT_EQ(c.expect, ScoreFile());
        // In the level 1 case ANN's 3500 beats 3000, so EVE is entry 1; in the others the table is
        // new and EVE is entry 0.
        EXPECT_EQ("EVE", c.level == 1 ? Name(1) : Name(0)) << "the torn table's names are not offered";
    }
    EXPECT_EQ(0, host_->starved);
}

TEST_F(HiScoreTest, UnterminatedNamesStayWithinTheirField) {
    const std::string twentyA(20, 'A');
    const std::string twentyB(20, 'B');
    std::vector<Entry> entries = {{twentyA, 900}, {"ZZ", 800}};
    for (int i = 2; i < 8; ++i) entries.push_back({"N" + std::to_string(i), 700 - i});
    entries.push_back({twentyB, 600});  // entry 8, moves to 9
    entries.push_back({"LAST", 500});
    WriteScoreFile(Record(1, entries));

    host_->Stroke("enter");
    // 1000 beats all ten scores, so every name moves down one entry and LAST drops out. A name of
    // 20 characters is moved as 20 bytes, with no terminator added.
    hs_.CheckHighScore(1, 1000);

    // On screen: twenty characters and nothing after them.
    EXPECT_TRUE(TextShows(6, 6, twentyA, 4));
    EXPECT_TRUE(CellBlank(6, 26));
    EXPECT_TRUE(TextShows(8, 6, "ZZ", 4));
    EXPECT_TRUE(TextShows(22, 6, twentyB, 4));
    EXPECT_TRUE(CellBlank(22, 26)) << "the scores behind the last name are not shown as text";
    // In the file: the names moved down whole, their neighbours untouched.
    const std::string file = ScoreFile();
    ASSERT_EQ(kRecordBytes, file.size());
    // The names follow the two-byte marker, so entry 1 starts at byte 22 and entry 2 at 42. ZZ is
    // moved to entry 2 before the twenty As go to entry 1; a 21st byte written for the As would
    // turn the first Z into 0.
    EXPECT_EQ(twentyA, file.substr(2 + 20 * 1, 20));
    EXPECT_EQ(std::string("ZZ") + std::string(18, '\0'), file.substr(2 + 20 * 2, 20));
    EXPECT_EQ(twentyB, file.substr(2 + 20 * 9, 20));
    EXPECT_EQ(1000, RecordScore(file, 0, 0));
    EXPECT_EQ(900, RecordScore(file, 0, 1));
    EXPECT_EQ(600, RecordScore(file, 0, 9));
}

// ---------------------------------------------------------------------------
// A score file shared with another game: whatever that game writes while our
// player types a name is kept, and our entry goes into the table as it
// stands on disk when it is written.

// Types the name, and at the first key wait of the name entry lets the
// "other game" act on the file.
class SharingHost : public FakeHost {
public:
    std::function<void()> meanwhile;
    int Poll(const host::Moment& moment, const host::Screen& screen, std::vector<std::uint8_t>& scanCodes) override {
        // The file is changed before this first wait hands over a key. CheckHighScore has then
        // read the table once and released its lock, and reads it again after the name is typed.
        // Clearing meanwhile keeps the change from running at later waits.
        if (moment.waitingForKey && meanwhile) {
            meanwhile();
            meanwhile = nullptr;
        }
        return FakeHost::Poll(moment, screen, scanCodes);
    }
};

// Ten entries ten points apart: Tens(9000) runs from 9000 to 8910, so 3000 finds no place in it.
std::vector<Entry> Tens(int top) {
    std::vector<Entry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back({"T" + std::to_string(i), top - 10 * i});
    return entries;
}

TEST(SharedScoreFile, WhatAnotherGameWritesDuringTheNameEntryIsKept) {
    const std::string r2 = Record(2, {{"TWO", 3000}});
    struct Case {
        const char* what;
        std::string before;                      // the file when the entry starts ("" none)
        std::function<std::string()> otherGame;  // what the file holds once the other game is done
        std::string expect;                      // the file afterwards ("" none)
        bool renamed = false;                    // the other game put a new file in its place
    };
    const Case cases[] = {
        {"the other game started the level's table", "",
         [] {
             return Record(1, {{"BOB", 4000}});
         },
         Record(1, {{"BOB", 4000}, {"ANN", 3000}})},
        {"the other game put a lower score in the same table", r2 + Record(1, {{"OLD", 100}}),
         [&] {
             return r2 + Record(1, {{"BOB", 2000}, {"OLD", 100}});
         },
         r2 + Record(1, {{"ANN", 3000}, {"BOB", 2000}, {"OLD", 100}})},
        {"an equal score written meanwhile comes after ours", "",
         [] {
             return Record(1, {{"BOB", 3000}});
         },
         Record(1, {{"ANN", 3000}, {"BOB", 3000}})},
        {"ten better entries arrived: ours no longer makes the table", "", [] { return Record(1, Tens(9000)); },
         Record(1, Tens(9000))},
        {"the other game appended another level", r2,
         [&] {
             return r2 + Record(3, {{"BOB", 2500}});
         },
         r2 + Record(3, {{"BOB", 2500}}) + Record(1, {{"ANN", 3000}})},
        {"the file was removed", r2, [] { return std::string(); }, Record(1, {{"ANN", 3000}})},
        {"another file was renamed over it", r2,
         [] {
             return Record(3, {{"BOB", 2500}});
         },
         Record(3, {{"BOB", 2500}}) + Record(1, {{"ANN", 3000}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TempDir();
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        const std::string path = dir + "/SORUK.SCR";
        if (!c.before.empty()) std::ofstream(path, std::ios::binary) << c.before;

        auto h = std::make_unique<SharingHost>();
        SharingHost* host = h.get();
        host->answerGetch = true;
        pc::PowerOn(std::move(h));
        SetVideo(0x13);
        host->Type("ANN");
        host->Stroke("enter");
        host->meanwhile = [&] {
            const std::string bytes = c.otherGame();
            if (bytes.empty()) {
                fs::remove(path);
            } else if (c.renamed) {
                std::ofstream(path + ".new", std::ios::binary) << bytes;
                fs::rename(path + ".new", path);
            } else {
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
            }
        };
        HighScore hs;
        hs.ScrFlnm = "SORUK.SCR";
        hs.CheckHighScore(1, 3000);
        EXPECT_EQ(0, host->starved) << "the name entry took the keys";
        EXPECT_EQ(c.expect, ReadFile(path));
        pc::PowerOff();
        fs::current_path(old);
        fs::remove_all(dir);
    }
}

// Another program that holds a lock on the file, even one only to read it,
// keeps the game from writing: the game waits a few seconds, then says so
// and leaves the file as it was.
TEST(SharedScoreFile, AFileAnotherProgramKeepsLockedIsLeftAsItWas) {
    const std::string r2 = Record(2, {{"TWO", 3000}});
    const std::string dir = TempDir();
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    const std::string path = dir + "/SORUK.SCR";
    std::ofstream(path, std::ios::binary) << r2;
    auto h = std::make_unique<SharingHost>();
    SharingHost* host = h.get();
    host->answerGetch = true;
    pc::PowerOn(std::move(h));
    SetVideo(0x13);
    host->Type("ANN");
    host->Stroke("enter");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = -1;
    host->meanwhile = [&] {
        if (holder > 0) return;  // one other program is enough
        const pid_t game = ::getpid();
        holder = ::fork();
        if (holder == 0) {  // the other program: a read lock, held until it is ended
            // Nothing of the test's output kept open, and gone with the test should it end first.
            ::close(STDOUT_FILENO);
            ::close(STDERR_FILENO);
            const int fd = ::open(path.c_str(), O_RDONLY);
            struct flock l {};
            l.l_type = F_RDLCK;
            l.l_whence = SEEK_SET;
            const char said = fd >= 0 && ::fcntl(fd, F_SETLK, &l) == 0 ? 'y' : 'n';
            if (::write(ready[1], &said, 1) != 1) ::_exit(1);
            while (::getppid() == game) ::usleep(100'000);
            ::_exit(0);
        }
        if (holder < 0) return;  // no fork: nothing holds the lock, and the test says so
        char said = 0;
        ASSERT_EQ(::read(ready[0], &said, 1), 1);
        ASSERT_EQ(said, 'y');
    };
    testing::internal::CaptureStderr();
    HighScore hs;
    hs.ScrFlnm = "SORUK.SCR";
    hs.CheckHighScore(1, 3000);
    const std::string err = testing::internal::GetCapturedStderr();
    // Only the child: kill(-1) would end every process this one may signal.
    if (holder > 0) {
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
    }
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_GT(holder, 0) << "the game never began the name entry";
    EXPECT_NE(err.find("SORUK.SCR stays locked by another program: the high-score table is skipped"), std::string::npos)
        << err;
    EXPECT_EQ(ReadFile(path), r2);
    pc::PowerOff();
    fs::current_path(old);
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A loaded file is checked by the game's own rules: what it could have
// written passes, anything else is named.
TEST(ScoreFileFault, NamesWhatTheGameCouldNotHaveWritten) {
    const std::string good = Record(2, {{"ANN", 3000}, {"A 1", 2500}}) + Record(1, {{"ABCDEFGHIJKLM", 9}});
    std::string sixLevels;
    for (std::uint16_t l = 1; l <= 5; ++l) sixLevels += Record(l, {});
    std::string unterminated = Record(1, {});
    std::fill_n(unterminated.begin() + 2, 20, 'A');
    const struct {
        const char* what;
        std::string bytes;
        std::string fault;
    } cases[] = {
        {"two tables the game wrote", good, ""},
        {"five empty tables", sixLevels, ""},
        {"empty", "", "the file is empty"},
        {"six tables", sixLevels + Record(1, {}), "it is too long"},
        {"half a table", good.substr(0, 300), "300 bytes is not one to five tables of 242 bytes"},
        {"level 0", Record(0, {}), "table 1 is for level 0, not 1 to 5"},
        {"level 6", Record(1, {}) + Record(6, {}), "table 2 is for level 6, not 1 to 5"},
        {"a level twice", Record(3, {}) + Record(3, {}), "level 3 has two tables"},
        {"fourteen letters", Record(1, {{"ABCDEFGHIJKLMN", 5}}),
         "level 1, entry 1: the name is longer than 13 characters"},
        {"no terminator", unterminated, "level 1, entry 1: the name is longer than 13 characters"},
        {"lower case", Record(1, {{"A", 9}, {"bob", 5}}),
         "level 1, entry 2: the name holds a character the game never writes"},
        {"a dash", Record(1, {{"A-B", 5}}), "level 1, entry 1: the name holds a character the game never writes"},
        {"rising scores", Record(4, {{"A", 5}, {"B", 6}}), "level 4, entry 2: the scores are not in order"},
        {"a negative score", Record(4, {{"A", -5}}), "level 4, entry 1: the scores are not in order"},
    };
    for (const auto& c : cases) EXPECT_EQ(ScoreFileFault(c.bytes), c.fault) << c.what;
}

}  // namespace
