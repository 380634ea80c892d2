// The command line's own rules.
#include "host/options.h"

#include <gtest/gtest.h>

#include <string>

// The values are passed in as arguments, so the environment of the test run plays no part.
TEST(Options, UserDataDirectoryFollowsTheBaseDirectoryRules) {
    // Null stands for an unset variable, an empty string for one set to nothing.
    const struct {
        const char* xdg;
        const char* home;
        const char* expect;
    } cases[] = {
        {"/x/data", "/home/p", "/x/data/soruk"},
        {nullptr, "/home/p", "/home/p/.local/share/soruk"},
        {"", "/home/p", "/home/p/.local/share/soruk"},
        {"data", "/home/p", "/home/p/.local/share/soruk"},  // relative: ignored
        {"/x/data", nullptr, "/x/data/soruk"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const auto& c : cases) {
        // Names the failing row; a std::string cannot be made from null.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(host::UserDataDirectory(c.xdg, c.home), c.expect);
    }
}
