// The command line's own rules.
#include "host/options.h"
#include "host/settings.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

// Each row gives the XDG value, home and the expected path. An absolute first value wins even with
// no home, while a null, empty or relative one falls back to .local/share under home. With neither
// usable the answer is an empty string.
TEST(Options, UserDataDirectoryFollowsTheBaseDirectoryRules) {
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
        // A std::string cannot be built from a null pointer, so an unset value is spelled out in
        // the trace.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(host::UserDataDirectory(c.xdg, c.home), c.expect);
    }
}

// The desktop's user-dirs.dirs, as its tools write it and as a person may
// edit it: the last line for the kind wins; what is not a "$HOME/..." or an
// absolute path names nothing.
TEST(Options, UserMediaDirectoryIsTheDesktopsOwnFolder) {
    // Without a usable line the answer is Pictures or Videos under home, and with a null home it
    // is empty even where the file gives an absolute path. In the row with inner quotes the file
    // holds a backslash before each of them, which the result drops. The $HOMEWORK row shows that
    // $HOME must match as a whole name, not just as a prefix.
    const struct {
        const char* userDirs;
        const char* kind;
        const char* home;
        const char* expect;
    } cases[] = {
        {"", "PICTURES", "/home/p", "/home/p/Pictures"},
        {"", "VIDEOS", "/home/p", "/home/p/Videos"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "PICTURES", "/home/p", "/home/p/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "VIDEOS", "/home/p", "/home/p/Videos"},
        {"XDG_VIDEOS_DIR=\"/media/films\"\r\n", "VIDEOS", "/home/p", "/media/films"},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\n  XDG_PICTURES_DIR=\"$HOME/B\"  \n", "PICTURES", "/home/p", "/home/p/B"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\n", "PICTURES", "/home/p", "/home/p/My \"Pics\""},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "PICTURES", "/home/p", "/home/p"},
        {"XDG_PICTURES_DIR=\"Bilder\"\n", "PICTURES", "/home/p", "/home/p/Pictures"},    // relative: nothing
        {"XDG_PICTURES_DIR=$HOME/Bilder\n", "PICTURES", "/home/p", "/home/p/Pictures"},  // unquoted: nothing
        {"#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "PICTURES", "/home/p", "/home/p/Pictures"},
        {"XDG_PICTURES_DIRECTORY=\"/x\"\nMY_XDG_PICTURES_DIR=\"/y\"\n", "PICTURES", "/home/p", "/home/p/Pictures"},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"\n", "PICTURES", "/home/p", "/home/p/Pictures"},
        {"XDG_PICTURES_DIR=\"/x\"\n", "PICTURES", nullptr, ""},
        {"", "PICTURES", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.userDirs) + " " + c.kind);
        EXPECT_EQ(host::UserMediaDirectory(c.userDirs, c.kind, c.home), c.expect);
    }
}

// The help is for a person: its groups in order, each value in words and no
// note in the parser's own terms, every option the parser takes listed once.
TEST(Options, HelpListsEveryOptionOnceInItsGroupsInWords) {
    const std::string help = host::HelpText();
    std::size_t at = 0;
    for (const char* group : {"\nPlay:\n", "\nWindow:\n", "\nReplays and scores:\n", "\nVideo:\n", "\nTesting:\n"}) {
        // Each search starts where the last heading was found, so a heading out of order counts as
        // missing.
        const std::size_t found = help.find(group, at);
        ASSERT_NE(found, std::string::npos) << group << " after " << at << " in\n" << help;
        at = found;
    }
    for (const char* note :
         {"{false}", "{true}", "INT", "TEXT", "Needs:", "Excludes:", " x 2\n", " x 2 ", "REQUIRED", "OPTIONS"})
        EXPECT_EQ(help.find(note), std::string::npos) << note << " in\n" << help;
    for (const char* words :
         {"--watch LEVEL RANK", "LEVEL 1 to 5, RANK 1 to 10", "--volume 0-100", "(default 100)", "--speaker cone|raw",
          "--scale N", "F12", "Tab held", "F1 opens the menu", "Guide opens the menu"})
        EXPECT_NE(help.find(words), std::string::npos) << words << " in\n" << help;

    // The option column: "  --a, --no-a VALUE   what it does".
    std::multiset<std::string> listed;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LE(line.size(), 79u) << line;
        if (line.rfind("  -", 0) != 0) continue;
        // The option column ends at the first double space: in the sample above it runs from 2 to
        // 19 and gives "--a, --no-a VALUE". With no double space, substr stops at the line's end.
        std::istringstream names(line.substr(2, line.find("  ", 2) - 2));
        for (std::string name; std::getline(names, name, ',');) {
            // A piece such as " --no-a VALUE" loses its leading space, then everything from the
            // next space on, leaving "--no-a".
            name = name.substr(name.find_first_not_of(' '));
            listed.insert(name.substr(0, name.find(' ')));
        }
    }
    const std::vector<std::string> names = host::OptionNames();
    // This floor keeps the comparison below from passing on two empty sets.
    EXPECT_GT(names.size(), 30u);
    // Multisets ignore order but count repeats, so an option listed twice fails just as a missing
    // one does.
    EXPECT_EQ(listed, std::multiset<std::string>(names.begin(), names.end())) << help;
}

// --watch names an entry of the five levels' tables of ten.
TEST(Options, WatchTakesALevelOfFiveAndARankOfTen) {
    const struct {
        std::vector<std::string> watch;
        bool taken;
    } cases[] = {
        {{"1", "1"}, true},   {{"5", "10"}, true}, {{"6", "1"}, false}, {{"0", "1"}, false},
        {{"1", "11"}, false}, {{"1", "0"}, false}, {{"1"}, false},
    };
    for (const auto& c : cases) {
        // Everything but the --watch values is the same in each row, so the accepted rows show
        // that a refusal comes from those values.
        std::vector<std::string> args = {"soruk", "--headless", "--input", "x.script", "--watch"};
        args.insert(args.end(), c.watch.begin(), c.watch.end());
        std::vector<char*> argv;
        // argv points into the strings of args, so args has to be complete first: a later insert
        // could move them.
        for (auto& a : args) argv.push_back(a.data());
        SCOPED_TRACE(c.watch.size() == 2 ? c.watch[0] + " " + c.watch[1] : c.watch[0]);
        int status = -1;
        // The capture ends before the ASSERT below, which returns from the test on failure and
        // would otherwise leave stderr captured.
        testing::internal::CaptureStderr();
        const auto options = host::ParseOptions(static_cast<int>(argv.size()), argv.data(), status);
        testing::internal::GetCapturedStderr();
        ASSERT_EQ(options.has_value(), c.taken);
        if (c.taken)
            EXPECT_EQ(options->watch, (std::vector<int>{std::stoi(c.watch[0]), std::stoi(c.watch[1])}));
        else
            EXPECT_EQ(status, host::kExitUsage);
    }
}
