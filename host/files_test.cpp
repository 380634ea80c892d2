// The game's own files: the bounded reader of regular files (host/files.h)
// and the atomic writer (host/atomic_file.h) on its failure paths. The
// cases that could hang (FIFOs) run the real program: tests/hostile_test.cpp.
#include "host/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "host/atomic_file.h"
#include "host/process.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;
using soruk_test::ReadFile;

// The stream is a temporary, destroyed at the end of the statement, so the bytes are in the file
// before the next step looks at it. Binary mode keeps them exact, and an existing file is emptied
// first.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A set, because directory order is unspecified. Comparing the whole listing also reveals a
// temporary left behind, and a dangling link is listed like any other name.
std::set<std::string> Names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// A process id that was in use and is no more.
pid_t DeadPid() {
    // The child leaves through _Exit so that it runs none of the test program's exit handlers.
    // Waiting for it matters: until it is reaped, its id still belongs to a zombie process.
    const pid_t pid = ::fork();
    if (pid == 0) std::_Exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

TEST(ReadRegularFile, ReadsRegularFilesWithinBoundsAndRefusesTheRest) {
    const std::string dir = soruk_test::TempDir();
    Write(dir + "/fine", "a\nbb\n");
    // One byte over the bound of 100 used below.
    Write(dir + "/big", std::string(101, 'x'));
    Write(dir + "/long", "short\n" + std::string(11, 'x') + "\nshort\n");
    fs::create_directory(dir + "/dir");
    fs::create_symlink("fine", dir + "/link");
    // A link to itself, so the open fails with ELOOP. That is Refused rather than Missing, unlike
    // the dangling link below, which gives ENOENT.
    fs::create_symlink("loop", dir + "/loop");
    fs::create_symlink("nowhere", dir + "/dangling");
    using S = host::FileRead::Status;
    // Expected results under a bound of 100 bytes and 10 per line. A path beneath a regular file
    // fails with ENOTDIR and counts as Missing. The reasons from failed opens are the system's own
    // strerror texts, compared word for word.
    const struct {
        std::string path;
        S status;
        std::string why;
        int line;
    } cases[] = {
        {dir + "/fine", S::Read, "", 0},
        {dir + "/link", S::Read, "", 0},  // a link to a regular file is read, as the dotfiles want
        {dir + "/none", S::Missing, "No such file or directory", 0},
        {dir + "/dangling", S::Missing, "No such file or directory", 0},
        {dir + "/fine/under", S::Missing, "Not a directory", 0},
        {dir + "/dir", S::Refused, "it is a directory", 0},
        {dir + "/loop", S::Refused, "Too many levels of symbolic links", 0},
        {"/dev/zero", S::Refused, "it is not a regular file", 0},
        {"/dev/null", S::Refused, "it is not a regular file", 0},
        {dir + "/big", S::Refused, "it is larger than 100 bytes", 0},
        {dir + "/long", S::Refused, "the line is longer than 10 bytes", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const host::FileRead r = host::ReadRegularFile(c.path, 100, 10);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.why, c.why);
        EXPECT_EQ(r.line, c.line);
        if (c.status == S::Read) {
            EXPECT_EQ(r.text, "a\nbb\n");
        }
    }
    // No line bound is passed, so the default of 0 lets this single line of 101 bytes through.
    EXPECT_EQ(host::ReadRegularFile(dir + "/big", 101).text, std::string(101, 'x'));  // the bound itself is fine
    EXPECT_EQ(host::Describe("f", host::ReadRegularFile(dir + "/dir", 100), "the settings"),
              "f: cannot read the settings: it is a directory");
    // A blamed line replaces the "cannot read" wording, so "the settings" does not appear here.
    EXPECT_EQ(host::Describe("f", host::ReadRegularFile(dir + "/long", 100, 10), "the settings"),
              "f:2: the line is longer than 10 bytes");
    fs::remove_all(dir);
}

// A shot's name is the first that nothing has: a file, a directory and a
// link, even a dangling one, keep their names and are never written through.
TEST(NumberedFile, TakesTheFirstNameNothingHas) {
    const std::string dir = soruk_test::TempDir();
    const fs::path old = fs::current_path();
    // The empty folder argument makes names relative to the working directory, so the test moves
    // into its own directory and must move back before removing it.
    fs::current_path(dir);
    { std::ofstream("soruk-0001.png") << "kept"; }
    fs::create_directory("soruk-0002.png");
    fs::create_symlink("elsewhere.png", "soruk-0003.png");
    std::string why;
    EXPECT_EQ(host::ClaimNumberedFile("", "soruk", "png", why), "soruk-0004.png");
    // Claiming creates the file empty, which is what makes the next call pass over 0004 and return
    // 0005.
    EXPECT_EQ(fs::file_size("soruk-0004.png"), 0u);
    EXPECT_EQ(host::ClaimNumberedFile("", "soruk", "png", why), "soruk-0005.png");
    EXPECT_EQ(soruk_test::ReadFile("soruk-0001.png"), "kept");
    // fs::exists follows links, so this asks about the target of soruk-0003.png: claiming that
    // name by opening through the link would have created it.
    EXPECT_FALSE(fs::exists("elsewhere.png")) << "written through the link";
    fs::current_path(old);
    fs::remove_all(dir);
}

// A player's folder is made with the first file in it, however deep; where it
// cannot be made, no name, and the reason.
TEST(NumberedFile, MakesItsFolderOrSaysWhyNot) {
    const std::string dir = soruk_test::TempDir();
    std::string why;
    EXPECT_EQ(host::ClaimNumberedFile(dir + "/Pictures/SORUK", "soruk", "png", why),
              dir + "/Pictures/SORUK/soruk-0001.png");
    EXPECT_EQ(host::ClaimNumberedFile(dir + "/Pictures/SORUK", "soruk", "png", why),
              dir + "/Pictures/SORUK/soruk-0002.png");
    { std::ofstream(dir + "/file") << "kept"; }
    // Cleared so that the text searched for below can only come from the next call.
    why.clear();
    // A regular file stands where a parent directory is needed, so making the folder fails
    // whatever the user's permissions, root's included.
    EXPECT_EQ(host::ClaimNumberedFile(dir + "/file/SORUK", "soruk", "png", why), "");
    EXPECT_NE(why.find("cannot make " + dir + "/file/SORUK"), std::string::npos) << why;
    EXPECT_EQ(soruk_test::ReadFile(dir + "/file"), "kept");
    fs::remove_all(dir);
}

// Each test gets a fresh directory and a target path in it that does not exist yet. A test that
// needs an old file writes it first.
class AtomicWrite : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = soruk_test::TempDir();
        path_ = dir_ + "/file";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A short fwrite makes the fill return false, which reports the write as failed. The reason is
    // optional: callers that check only the result leave why null.
    bool WriteText(const std::string& text, std::string* why = nullptr) {
        return host::WriteAtomically(
            path_, [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); }, why);
    }

    std::string dir_, path_;
};

TEST_F(AtomicWrite, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    Write(path_, "old");
    std::string why;
    EXPECT_FALSE(host::WriteAtomically(
        path_,
        [](std::FILE* f) {
            // Some bytes go out before the failure, so the old content can survive only if they
            // went somewhere other than path_.
            std::fputs("half", f);
            return false;
        },
        &why));
    EXPECT_EQ(why, "the write failed");
    EXPECT_EQ(ReadFile(path_), "old");
    // The exact listing shows that the temporary was removed. The successful write after it shows
    // that the failure leaves nothing in the way of the next one.
    EXPECT_EQ(Names(dir_), std::set<std::string>{"file"});
    EXPECT_TRUE(WriteText("new"));
    EXPECT_EQ(ReadFile(path_), "new");
    EXPECT_EQ(Names(dir_), std::set<std::string>{"file"});
}

// What comes to the place during the write is not replaced either.
TEST_F(AtomicWrite, ATargetSwappedForALinkMidWriteIsLeftAlone) {
    Write(path_, "old");
    Write(dir_ + "/elsewhere", "keep");
    std::string why;
    EXPECT_FALSE(host::WriteAtomically(
        path_,
        [&](std::FILE* f) {
            // The swap happens inside the fill, when path_ has already been seen as a regular file
            // if it was checked at the start. A refusal therefore needs a check after the fill.
            // The fill itself returns true, so the failure comes from the target and not from the
            // writing.
            fs::remove(path_);
            fs::create_symlink("elsewhere", path_);
            return std::fputs("new", f) >= 0;
        },
        &why));
    EXPECT_EQ(why, "it is a symbolic link");
    EXPECT_TRUE(fs::is_symlink(path_));
    EXPECT_EQ(ReadFile(dir_ + "/elsewhere"), "keep");
    // "file" is now the link itself; no temporary remains beside it.
    EXPECT_EQ(Names(dir_), (std::set<std::string>{"elsewhere", "file"}));
}

TEST_F(AtomicWrite, TheNextWriteRemovesOnlyTheTemporariesOfDeadProcesses) {
    // The name carries the id of the process that made it, and that id decides whether the file
    // may go.
    const std::string dead = path_ + ".tmp" + std::to_string(DeadPid());
    // The parent and process 1 stand for live processes other than this one, so their files must
    // stay. Process 1 exists even where this user may not signal it.
    const std::string parent = path_ + ".tmp" + std::to_string(::getppid());
    const std::string init = path_ + ".tmp1";
    const std::string own = host::TemporaryFor(path_);
    EXPECT_EQ(own, path_ + ".tmp" + std::to_string(::getpid()));
    for (const std::string& f : {dead, parent, init}) Write(f, "partial");
    // Not of the pattern, or not a regular file: never touched.
    for (const char* other : {".tmp", ".tmpx", ".tmp12x", ".tmp-5", ".tmp0000000000001"})
        Write(path_ + other + std::string(), "other");
    // A dead process's id, but the part before ".tmp" belongs to another target, so writing path_
    // must leave it.
    Write(dir_ + "/other.tmp" + std::to_string(DeadPid()), "another file's");
    // The next two names fit the pattern with a dead id, but one is a directory and the other a
    // link, so neither may be removed.
    const std::string deadDir = path_ + ".tmp" + std::to_string(DeadPid());
    fs::create_directory(deadDir);
    const std::string deadLink = path_ + ".tmp" + std::to_string(DeadPid());
    fs::create_symlink("elsewhere", deadLink);
    const std::set<std::string> before = Names(dir_);

    ASSERT_TRUE(WriteText("new"));
    // Expected is the listing before the write, less the dead process's file and plus the new
    // target. This process's own temporary is in neither, since it was renamed into place.
    std::set<std::string> expected = before;
    expected.erase(fs::path(dead).filename().string());
    expected.insert("file");
    EXPECT_EQ(Names(dir_), expected);
    EXPECT_EQ(ReadFile(path_), "new");
    // The live process's file must keep its bytes as well as its name.
    EXPECT_EQ(ReadFile(parent), "partial");
}

TEST_F(AtomicWrite, PutInPlaceRenamesOverARegularFileOnlyAndRemovesTheTemporaryOtherwise) {
    const std::string temp = host::TemporaryFor(path_);
    Write(path_, "old");
    Write(temp, "new");
    std::string why;
    ASSERT_TRUE(host::PutInPlace(temp, path_, &why)) << why;
    EXPECT_EQ(ReadFile(path_), "new");
    // The rename moves the temporary, so its old name is gone.
    EXPECT_FALSE(fs::exists(temp));

    ::mkfifo((dir_ + "/fifo").c_str(), 0644);
    const std::string fifoTemp = host::TemporaryFor(dir_ + "/fifo");
    // The temporary is complete, so the refusal rests on the FIFO alone. The FIFO must survive,
    // and the temporary must not.
    Write(fifoTemp, "new");
    EXPECT_FALSE(host::PutInPlace(fifoTemp, dir_ + "/fifo", &why));
    EXPECT_EQ(why, "it is not a regular file");
    EXPECT_TRUE(fs::is_fifo(dir_ + "/fifo"));
    EXPECT_FALSE(fs::exists(fifoTemp));

    // With no temporary to rename, the call fails with the system's reason, and the target written
    // above keeps its content.
    EXPECT_FALSE(host::PutInPlace(dir_ + "/no-such-temp", path_, &why));
    EXPECT_EQ(why, "No such file or directory");
    EXPECT_EQ(ReadFile(path_), "new");
}

}  // namespace

namespace {

// A clip's keys wait in the temporary directory while its run reads them: a
// game killed meanwhile leaves them, and the next game clears what is no
// live game's own.
TEST(OwnTemporary, WhatAGoneProcessMadeIsClearedAndNothingElse) {
    const std::string tmp = soruk_test::TempDir();
    const char* before = std::getenv("TMPDIR");
    // Copied because the string getenv returned may no longer be valid once setenv has changed the
    // variable. Afterwards before is only compared with null.
    const std::string saved = before != nullptr ? before : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    std::string why;
    const std::string mine = host::MakeOwnTemporary("soruk-test", why);
    ASSERT_FALSE(mine.empty()) << why;
    // The file is made directly in the directory that TMPDIR names, which keeps this test away
    // from the real temporary directory.
    EXPECT_EQ(std::filesystem::path(mine).parent_path(), std::filesystem::path(tmp));
    // The child is reaped before its id is used in a name, so the id no longer belongs to a
    // process when the clearing runs.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The shape that is cleared: the prefix, the id of a gone process, and a suffix of six
    // characters.
    const std::string dead = tmp + "/soruk-test-" + std::to_string(gone) + "-abcdef";
    // Near misses, each wrong in one part: a suffix of three characters, a letter in place of the
    // id, another prefix, and a name unlike the pattern altogether.
    const std::vector<std::string> kept = {
        tmp + "/soruk-test-" + std::to_string(gone) + "-abc", tmp + "/soruk-test-x-abcdef",
        tmp + "/soruk-other-" + std::to_string(gone) + "-abcdef", tmp + "/notes.txt"};
    for (const std::string& f : kept) std::ofstream(f) << "keep";
    std::ofstream(dead) << "keys";
    host::RemoveDeadTemporaries("soruk-test");
    EXPECT_FALSE(std::filesystem::exists(dead));
    // This name has the right prefix too, but its process is the running test.
    EXPECT_TRUE(std::filesystem::exists(mine)) << "a live game's own";
    for (const std::string& f : kept) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    // An unset TMPDIR is unset again rather than left as an empty string, so later tests in this
    // process see the environment as it was.
    if (before != nullptr)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
}

}  // namespace
