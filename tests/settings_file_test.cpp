// The settings file as the program uses it: a bad line ends it with status 2,
// and --write-config writes the current settings, which read back the same.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/settings.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = soruk_test::TempDir();
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        savedHome_ = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        ::setenv("HOME", (dir_ + "/home").c_str(), 1);
    }
    void TearDown() override {
        for (auto [name, value] : {std::pair{"XDG_CONFIG_HOME", &savedXdg_}, std::pair{"HOME", &savedHome_}}) {
            if (*value)
                ::setenv(name, (*value)->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    std::string Write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
        return path;
    }
    std::string DefaultFile() const { return dir_ + "/config/soruk/soruk.conf"; }

    std::optional<host::Options> Parse(std::vector<std::string> args, int& status) {
        args.insert(args.begin(), "soruk");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        status = -1;
        return host::ParseOptions(static_cast<int>(args.size()), argv.data(), status);
    }

    std::string dir_;
    std::optional<std::string> savedXdg_, savedHome_;
};

TEST_F(SettingsFileTest, TheGameRefusesABadFileWithStatusTwo) {
    Write(DefaultFile(), "# fine\nscale = 3\nvolume = loud\n");
    const std::string run = "env XDG_CONFIG_HOME='" + dir_ + "/config' '" + SORUK_BINARY + "' 2>'" + dir_ + "/err.txt'";
    EXPECT_EQ(WEXITSTATUS(std::system(run.c_str())), 2);
    EXPECT_EQ(soruk_test::ReadFile(dir_ + "/err.txt"),
              "soruk: " + DefaultFile() + ":3: \"volume\" is a whole number from 0 to 100, not \"loud\"\n");

    const std::string missing =
        "'" + std::string(SORUK_BINARY) + "' --config '" + dir_ + "/none.conf' 2>'" + dir_ + "/err.txt'";
    EXPECT_EQ(WEXITSTATUS(std::system(missing.c_str())), 2);
    EXPECT_NE(soruk_test::ReadFile(dir_ + "/err.txt").find("none.conf: cannot read"), std::string::npos);
}

TEST_F(SettingsFileTest, WriteConfigWritesTheCurrentSettingsWhichReadBackTheSame) {
    Write(DefaultFile(), "volume = 20\nkey.z = left\npad.west = esc\n");
    const std::string run = "env XDG_CONFIG_HOME='" + dir_ + "/config' '" + SORUK_BINARY +
                            "' --write-config --scale 5 --fullscreen >'" + dir_ + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0) << soruk_test::ReadFile(dir_ + "/out.txt");
    const std::string text = soruk_test::ReadFile(DefaultFile());
    for (const char* line :
         {"scale = 5 ", "fullscreen = yes ", "volume = 20 ", "key.z = left\n", "pad.west = esc\n",
          "pad.south = space\n", "pad.start = enter\n", "pad.back = esc\n", "pad.stick-left = left\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    EXPECT_FALSE(fs::exists(DefaultFile() + ".new"));

    host::Options read;
    std::string error;
    ASSERT_TRUE(host::LoadSettings(DefaultFile(), true, read, error)) << error;
    EXPECT_EQ(host::SettingsText(read), text);
    EXPECT_EQ(read.scale, 5);

    // Where no file was yet, --write-config with --config makes one.
    const std::string fresh = dir_ + "/new/dir/soruk.conf";
    const std::string make = "'" + std::string(SORUK_BINARY) + "' --config '" + fresh + "' --write-config >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    host::Options defaults, back;
    ASSERT_TRUE(host::LoadSettings(fresh, true, back, error)) << error;
    EXPECT_EQ(host::SettingsText(back), host::SettingsText(defaults));
}

}  // namespace
