#include "host/replay/replays.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "host/platform.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using host::TableEntry;

// Writes the entry's own words into its replay, so that a test can tell whose it is.
std::string Keep(const std::string& dir, const TableEntry& e, const std::string& words) {
    std::string why;
    const std::string path = host::KeepReplay(
        dir, e,
        [&](const std::string& at, std::string&) {
            std::ofstream(at) << words;
            return true;
        },
        why);
    EXPECT_FALSE(path.empty()) << why;
    return path;
}

std::string Words(const std::string& path) {
    return soruk_test::ReadFile(path);
}

// Names the game writes and names a score file from elsewhere may hold: each
// keeps a replay that no other entry takes, lists or drops.
TEST(Replays, EveryNameHasFilesOfItsOwnThroughKeepListAndDrop) {
    const std::string dir = soruk_test::TempDir();
    const std::vector<TableEntry> entries = {
        {1, 3500, "BOB"},
        {1, 3500, "BOB SMITH"},
        {1, 3500, "BOB_SMITH"},  // a space and an underscore are not one name
        {1, 3500, "BOB-SMITH"},  // nor is BOB's stem the start of this one's
        {1, 3500, "BOB-"},
        {1, 3500, ""},
        {1, 3500, " "},
        {1, 3500, "_"},
        {1, 3500, "%42OB"},
        {1, 3500, "ABCDEFGHIJKLM"},
        {1, 350, "BOB"},
        {1, 35000, "BOB"},
        {11, 3500, "BOB"},
        {1, -3500, "BOB"},
        {2, 1, "../../X"},  // no path leaves the folder
        {2, 1, std::string("A\x01\xff/\\.B", 8)},
    };
    std::vector<std::string> paths;
    for (const TableEntry& e : entries) {
        SCOPED_TRACE(e.name);
        paths.push_back(Keep(dir, e, e.name + "|" + std::to_string(e.score)));
        const fs::path file = host::PathOf(paths.back());
        EXPECT_EQ(file.parent_path(), host::PathOf(host::ReplaysDirectory(dir)));
        const std::optional<TableEntry> read = host::ReplayEntryOf(file.filename().string());
        ASSERT_TRUE(read.has_value()) << file;
        EXPECT_EQ(*read, e) << file;
    }
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(host::ReplaysOf(dir, entries[i]), std::vector<std::string>{paths[i]}) << entries[i].name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].name);
        EXPECT_EQ(host::DropReplay(dir, entries[i]), paths[i]);
        EXPECT_FALSE(fs::exists(paths[i]));
        for (std::size_t j = i + 1; j < entries.size(); ++j)
            EXPECT_EQ(Words(paths[j]), entries[j].name + "|" + std::to_string(entries[j].score));
        EXPECT_EQ(host::DropReplay(dir, entries[i]), "") << "an entry drops its own replay once";
    }
}

// Equal entries of one second: each replay gets a name, the oldest drops
// first, and the numbers sort as numbers (the 10th after the 9th, the 2nd
// after the first).
TEST(Replays, EqualEntriesOfOneSecondKeepTheirOrder) {
    const std::string dir = soruk_test::TempDir();
    const TableEntry bob{1, 3500, "BOB"};
    std::tm when{};
    when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 25, when.tm_hour = 1, when.tm_min = 30, when.tm_sec = 12;
    fs::create_directories(host::PathOf(host::ReplaysDirectory(dir)));
    std::vector<std::string> made;
    for (int n = 1; n <= 11; ++n) {
        made.push_back((fs::path(host::ReplaysDirectory(dir)) / host::ReplayFileName(bob, when, n)).string());
        std::ofstream(made.back()) << n;
    }
    EXPECT_EQ(fs::path(made[0]).filename(), "L1-3500-BOB-20261225-013012.txt");
    EXPECT_EQ(fs::path(made[1]).filename(), "L1-3500-BOB-20261225-013012-2.txt");
    EXPECT_EQ(host::ReplaysOf(dir, bob), made);
    EXPECT_EQ(host::DropReplay(dir, bob), made[0]);
    EXPECT_EQ(host::DropReplay(dir, bob), made[1]);
}

// What is not a replay the game kept is never taken for one: a temporary of
// a cut write, a link, a folder, a name spelt otherwise.
TEST(Replays, FilesThatAreNotReplaysAreLeftAlone) {
    const std::string dir = soruk_test::TempDir();
    const std::string shelf = host::ReplaysDirectory(dir);
    fs::create_directories(host::PathOf(shelf));
    const TableEntry bob{1, 3500, "BOB"};
    for (const char* name :
         {"L1-3500-BOB-20261225-013012.txt.tmp123", "L1-3500-BOB-20261225-01301.txt",
          "L1-3500-BOB-20261225-013012-1.txt", "L1-3500-BOB-20261225-013012-02.txt", "L01-3500-BOB-20261225-013012.txt",
          "L1-3500-%42OB-20261225-013012.txt", "L1-3500-BOB-20261225-013012.TXT", "L1-3500-BOB-20261225-013012-x.txt",
          "L1-3500-B%4-20261225-013012.txt", "l1-3500-BOB-20261225-013012.txt"}) {
        SCOPED_TRACE(name);
        std::ofstream(fs::path(shelf) / name) << "mine";
        EXPECT_FALSE(host::ReplayEntryOf(name).has_value());
    }
    fs::create_directory(fs::path(shelf) / "L1-3500-BOB-20261225-013013.txt");
    const std::string target = dir + "/notes.txt";
    std::ofstream(target) << "notes";
    fs::create_symlink(target, fs::path(shelf) / "L1-3500-BOB-20261225-013014.txt");
    EXPECT_TRUE(host::ReplaysOf(dir, bob).empty());
    EXPECT_EQ(host::DropReplay(dir, bob), "");
    EXPECT_EQ(Words(target), "notes");
    EXPECT_EQ(std::distance(fs::directory_iterator(shelf), fs::directory_iterator()), 12);
}

// The listing pairs each entry with its replay: of equal entries, which stand
// newest first in a table, the first gets the newest replay.
TEST(Replays, TheListingGivesTheNewestReplayToTheFirstOfEqualEntries) {
    const std::string dir = soruk_test::TempDir();
    static std::vector<host::Listed> table;
    table = {{{1, 3500, "BOB"}, 1, {}},
             {{1, 3500, "BOB"}, 2, {}},
             {{1, 3500, "BOB"}, 3, {}},
             {{1, 3000, "ANN"}, 4, {}},
             {{2, 2600, "BOB"}, 1, {}}};
    const host::ScoreFormat format{[](const std::string&) { return table; }, nullptr};
    std::tm when{};
    when.tm_year = 126, when.tm_mday = 1;
    const TableEntry bob{1, 3500, "BOB"};
    fs::create_directories(host::PathOf(host::ReplaysDirectory(dir)));
    std::vector<std::string> bobs;
    for (int minute = 0; minute < 2; ++minute) {
        when.tm_min = minute;
        bobs.push_back((fs::path(host::ReplaysDirectory(dir)) / host::ReplayFileName(bob, when)).string());
        std::ofstream(bobs.back()) << minute;
    }
    const std::string ann = Keep(dir, {1, 3000, "ANN"}, "ann");
    const std::vector<host::Listed> listed = host::ListTables(dir, format);
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].replay, bobs[1]);
    EXPECT_EQ(listed[1].replay, bobs[0]);
    EXPECT_EQ(listed[2].replay, "") << "two replays for three entries";
    EXPECT_EQ(listed[3].replay, ann);
    EXPECT_EQ(listed[4].replay, "") << "level 2's BOB is another entry";
}

}  // namespace
