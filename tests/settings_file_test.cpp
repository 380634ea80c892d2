// The settings file as the program uses it: a bad line ends it with status 2,
// and --write-config writes the current settings, which read back the same.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/bindings.h"
#include "host/options.h"
#include "host/settings.h"
#include "tests/support/run.h"
#include "tests/support/settings_env.h"

namespace {

namespace fs = std::filesystem;

// The tests share the scratch directory `dir_`, and most run the real program through the shell
// with XDG_CONFIG_HOME pointed inside it, so `DefaultFile()` is the file the program finds.
class SettingsFileTest : public soruk_test::SettingsEnv {};

TEST_F(SettingsFileTest, TheGameRefusesABadFileWithStatusTwo) {
    // The bad line comes third, after a comment and a valid setting, so the `:3:` expected below
    // also proves that comment lines are counted.
    Write(DefaultFile(), "# fine\nscale = 3\nvolume = loud\n");
    const std::string run = "env XDG_CONFIG_HOME='" + dir_ + "/config' '" + SORUK_BINARY + "' 2>'" + dir_ + "/err.txt'";
    EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 2);
    EXPECT_EQ(soruk_test::ReadFile(dir_ + "/err.txt"),
              "soruk: " + DefaultFile() + ":3: \"volume\" is a whole number from 0 to 100, not \"loud\"\n");

    // A file named with `--config` has to be readable when the game is simply started; the next
    // test shows that adding `--write-config` lets it be absent.
    const std::string missing =
        "'" + std::string(SORUK_BINARY) + "' --config '" + dir_ + "/none.conf' 2>'" + dir_ + "/err.txt'";
    EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 2);
    EXPECT_NE(soruk_test::ReadFile(dir_ + "/err.txt").find("none.conf: cannot read"), std::string::npos);
}

TEST_F(SettingsFileTest, WriteConfigWritesTheCurrentSettingsWhichReadBackTheSame) {
    Write(DefaultFile(), "volume = 20\nkey.z = left\npad.west = esc\n");
    // The written file must merge three sources: volume and two bindings from the old file, scale
    // and fullscreen from the command line, and the rest, such as `pad.south`, from the defaults.
    const std::string run = "env XDG_CONFIG_HOME='" + dir_ + "/config' '" + SORUK_BINARY +
                            "' --write-config --scale 5 --fullscreen >'" + dir_ + "/out.txt' 2>&1";
    // `std::system` returns a wait status, and 0 means a normal exit with status 0, so no
    // WEXITSTATUS is needed here.
    ASSERT_EQ(std::system(run.c_str()), 0) << soruk_test::ReadFile(dir_ + "/out.txt");
    const std::string text = soruk_test::ReadFile(DefaultFile());
    // The character after each value is part of the match: `scale = 5 ` with its space would not
    // accept 50, and the bindings must end their line.
    for (const char* line :
         {"scale = 5 ", "fullscreen = yes ", "volume = 20 ", "key.z = left\n", "pad.west = esc\n",
          "pad.south = space\n", "pad.start = enter\n", "pad.back = esc\n", "pad.stick-left = left\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_FALSE(fs::exists(DefaultFile() + ".new"));

    host::Options read;
    std::string error;
    ASSERT_TRUE(host::LoadSettings(DefaultFile(), true, read, error)) << error;
    // Comparing the texts covers every setting the writer prints, without comparing the options
    // field by field.
    EXPECT_EQ(host::SettingsText(read), text);
    EXPECT_EQ(read.window.scale, 5);

    // Where no file was yet, --write-config with --config makes one.
    const std::string fresh = dir_ + "/new/dir/soruk.conf";
    // Neither `new` nor `new/dir` exists yet, so the program has to create the directories as well
    // as the file.
    const std::string make = "'" + std::string(SORUK_BINARY) + "' --config '" + fresh + "' --write-config >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    host::Options defaults, back;
    ASSERT_TRUE(host::LoadSettings(fresh, true, back, error)) << error;
    EXPECT_EQ(host::SettingsText(back), host::SettingsText(defaults));
}

// The usual dotfiles set-up: the settings file is a link into another
// directory. --write-config replaces the link's target there, atomically,
// and the link stays a link.
TEST_F(SettingsFileTest, WriteConfigThroughALinkReplacesItsTargetAndKeepsTheLink) {
    // A relative link resolves from the directory holding it, so from `config/soruk` the path
    // `../../dotfiles` leads to `dir_/dotfiles`.
    const struct {
        const char* what;
        std::string link;  // what the settings file's link says
        bool targetThere;
    } cases[] = {
        {"a relative link", "../../dotfiles/soruk.conf", true},
        {"an absolute link", dir_ + "/dotfiles/soruk.conf", true},
        {"a link whose target is not written yet", "../../dotfiles/soruk.conf", false},
        {"a link to a link", "../../dotfiles/again.conf", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from empty directories, because `create_symlink` throws when its path
        // already exists.
        fs::remove_all(dir_ + "/config");
        fs::remove_all(dir_ + "/dotfiles");
        fs::create_directories(dir_ + "/config/soruk");
        fs::create_directories(dir_ + "/dotfiles");
        const std::string target = dir_ + "/dotfiles/soruk.conf";
        if (c.targetThere) Write(target, "volume = 20\n");
        // Made in every case but used only by the last, where the chain runs from the settings
        // file to `again.conf` to `soruk.conf`.
        fs::create_symlink("soruk.conf", dir_ + "/dotfiles/again.conf");
        fs::create_symlink(c.link, DefaultFile());
        const std::string run = "env XDG_CONFIG_HOME='" + dir_ + "/config' '" + SORUK_BINARY +
                                "' --write-config --scale 5 >'" + dir_ + "/out.txt' 2>&1";
        ASSERT_EQ(std::system(run.c_str()), 0) << soruk_test::ReadFile(dir_ + "/out.txt");
        // `is_symlink` looks at the link itself, so a rename over the link instead of its target
        // would fail here.
        EXPECT_TRUE(fs::is_symlink(DefaultFile()));
        EXPECT_EQ(fs::read_symlink(DefaultFile()).string(), c.link);
        const std::string text = soruk_test::ReadFile(target);
        EXPECT_NE(text.find("scale = 5 "), std::string::npos) << text;
        // A volume of 20 shows the old target was read through the link before being replaced;
        // with no target, the default of 100 is written.
        EXPECT_NE(text.find(c.targetThere ? "volume = 20 " : "volume = 100 "), std::string::npos) << text;
        // Both directories are searched, since a temporary file could be left beside the link or
        // beside the target.
        for (const std::string& d : {dir_ + "/config/soruk", dir_ + "/dotfiles"})
            for (const auto& e : fs::directory_iterator(d))
                EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

// What --write-config must not replace is refused with the reason.
TEST_F(SettingsFileTest, WriteSettingsSaysWhyItRefuses) {
    fs::create_directories(dir_ + "/w");
    ::mkfifo((dir_ + "/w/fifo.conf").c_str(), 0644);
    fs::create_directory(dir_ + "/w/dir.conf");
    // The link names itself, so resolving it can never end and the system reports an error.
    fs::create_symlink("loop.conf", dir_ + "/w/loop.conf");
    const struct {
        const char* name;
        const char* why;
    } cases[] = {
        {"fifo.conf", ": cannot write: it is not a regular file"},
        {"dir.conf", ": cannot write: it is not a regular file"},
        {"loop.conf", ": cannot write: Too many levels of symbolic links"},
        {"none/soruk.conf", ""},  // made with its directory
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_ + "/w/" + c.name;
        std::string error;
        // An empty `why` marks the case that must succeed, and then the error text must stay empty
        // too.
        EXPECT_EQ(host::WriteSettings(path, host::Options{}, error), *c.why == '\0');
        EXPECT_EQ(error, *c.why ? path + c.why : "");
    }
    // The refusal must leave the FIFO in place, neither replaced nor removed.
    EXPECT_TRUE(fs::is_fifo(dir_ + "/w/fifo.conf"));
}

}  // namespace

// The README's table of the gamepad's default bindings is the bindings' own:
// every input once, each with the binding a fresh settings file writes.
TEST(SettingsDocs, TheReadmeGivesEveryPadInputItsDefault) {
    const std::string readme = soruk_test::ReadFile(std::string(SORUK_TEST_DATA) + "/../../README.md");
    const std::size_t table = readme.find("| Input | Default |");
    ASSERT_NE(table, std::string::npos);
    // Collects the text between each pair of backticks, so a cell with `a` and `b` quoted gives
    // those two names. The backticks must be paired, as the search resumes just past each closing
    // one.
    const auto quoted = [](const std::string& cell) {
        std::vector<std::string> names;
        for (std::size_t at = cell.find('`'); at != std::string::npos; at = cell.find('`', at + 1)) {
            const std::size_t end = cell.find('`', at + 1);
            names.push_back(cell.substr(at + 1, end - at - 1));
            at = end;
        }
        return names;
    };
    const host::Bindings defaults;
    // A multiset keeps duplicates, so an input listed in two rows makes the final comparison fail.
    std::multiset<std::string> named;
    std::istringstream lines(readme.substr(table));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);  // |---|---|
    // The table ends at the first line that does not open with a quoted input.
    while (std::getline(lines, line) && line.rfind("| `", 0) == 0) {
        const std::size_t split = line.find(" | ");
        const std::vector<std::string> bound = quoted(line.substr(split));
        ASSERT_EQ(bound.size(), 1u) << line;
        // For the paddle range, quoting yields only `paddle1` and `paddle4`, so the two between
        // are added by hand.
        std::vector<std::string> inputs = quoted(line.substr(0, split));
        // paddle1`–`paddle4: the four of them
        if (line.find("`paddle1`–`paddle4`") != std::string::npos) inputs.insert(inputs.end(), {"paddle2", "paddle3"});
        for (const std::string& name : inputs) {
            named.insert(name);
            const auto input = host::PadInputByName(name);
            ASSERT_TRUE(input) << name;
            EXPECT_EQ(host::BindingName(defaults.ForPad(*input)), bound[0]) << name;
        }
    }
    std::multiset<std::string> every;
    for (int i = 0; i < host::kPadInputs; ++i)
        every.insert(std::string(host::PadInputName(static_cast<host::PadInput>(i))));
    // Equality works both ways: an input missing from the table fails as surely as one named
    // twice.
    EXPECT_EQ(named, every);
}
