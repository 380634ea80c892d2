// Every test runs with a home of its own: a game a test starts keeps its
// scores, pictures and settings there, never in the home of whoever runs the
// tests, and no player's settings file changes what a test sees.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/support/run.h"

namespace {

class IsolatedHome : public ::testing::Environment {
public:
    void SetUp() override {
        home_ = soruk_test::TempDir() + "/home";
        std::filesystem::create_directories(home_);
        ::setenv("HOME", home_.c_str(), 1);
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            ::unsetenv(variable);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(home_).parent_path(), ec);
    }

private:
    std::string home_;
};

[[maybe_unused]] ::testing::Environment* const kIsolatedHome = ::testing::AddGlobalTestEnvironment(new IsolatedHome);

}  // namespace
