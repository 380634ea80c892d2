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
#include "tests/support/settings_env.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public soruk_test::SettingsEnv {};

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
    EXPECT_EQ(read.window.scale, 5);

    // Where no file was yet, --write-config with --config makes one.
    const std::string fresh = dir_ + "/new/dir/soruk.conf";
    const std::string make = "'" + std::string(SORUK_BINARY) + "' --config '" + fresh + "' --write-config >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    host::Options defaults, back;
    ASSERT_TRUE(host::LoadSettings(fresh, true, back, error)) << error;
    EXPECT_EQ(host::SettingsText(back), host::SettingsText(defaults));
}

}  // namespace
