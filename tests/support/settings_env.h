// A fixture for tests of the settings file: XDG_CONFIG_HOME and HOME point
// into a fresh directory for each test and are put back afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/options.h"
#include "tests/support/run.h"

namespace soruk_test {

class SettingsEnv : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir();
        // The pointers from getenv may not survive the setenv calls below, so the values are
        // copied first; nullopt keeps an unset variable apart from an empty one.
        const char* xdg = std::getenv("XDG_CONFIG_HOME");
        const char* home = std::getenv("HOME");
        savedXdg_ = xdg ? std::optional<std::string>(xdg) : std::nullopt;
        savedHome_ = home ? std::optional<std::string>(home) : std::nullopt;
        ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        ::setenv("HOME", (dir_ + "/home").c_str(), 1);
    }
    void TearDown() override {
        // Each pair points at the saved value; a variable that was unset before is removed, not
        // set to an empty string.
        for (auto [name, value] : {std::pair{"XDG_CONFIG_HOME", &savedXdg_}, std::pair{"HOME", &savedHome_}}) {
            if (*value)
                ::setenv(name, (*value)->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }

    std::string Write(const std::string& path, const std::string& text) {
        // An output stream creates no directories, and SetUp only names config and home without
        // making them.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
        return path;
    }
    std::string DefaultFile() const { return dir_ + "/config/soruk/soruk.conf"; }

    std::optional<host::Options> Parse(std::vector<std::string> args, int& status) {
        // The program name takes slot 0. It goes in before the pointers are taken, as a later
        // insertion could leave them dangling.
        args.insert(args.begin(), "soruk");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // The closing null is not counted: one argument gives a count of 2 and three pointers.
        argv.push_back(nullptr);
        status = -1;
        return host::ParseOptions(static_cast<int>(args.size()), argv.data(), status);
    }

    std::string dir_;
    std::optional<std::string> savedXdg_, savedHome_;
};

}  // namespace soruk_test
