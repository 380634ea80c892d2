// The program from outside: Esc, the fatal frame-buffer error, the command line and the script.
#include <cctype>
#include <cstdlib>
#include <string>

#include "host/settings.h"
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

// The keys lead through the screens before play. Esc is sent ten retraces after play begins and
// must give a normal exit.
TEST(Program, EscEndsTheGame) {
    const auto r =
        soruk_test::RunGame("until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 10\ntap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Program, FrameBufferThatCannotBeHadIsAFatalError) {
    soruk_test::RunOptions o;
    // Refusing the first allocation must stop the program with status 1 and this one message,
    // whatever the script holds.
    o.env = {"SORUK_FAIL_ALLOC=1"};
    const auto r = soruk_test::RunGame("tap esc\n", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: Could not allocate off screen memory buffer\n");
}

TEST(Program, CommandLineAndScriptErrors) {
    const auto bad = soruk_test::RunGame("wait 1\nfly away\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("input.script:2: unknown command 'fly'"), std::string::npos) << bad.err;
    soruk_test::RunOptions o;
    // The script waits far longer than 50 retraces, so the limit ends the run with 5.
    o.extraArgs = {"--max-retraces", "50"};
    const auto stuck = soruk_test::RunGame("wait 100000\n", o);
    EXPECT_EQ(stuck.status, 5);
    // Replaces the retrace limit instead of adding to it.
    o.extraArgs = {"--volume", "101"};
    EXPECT_EQ(soruk_test::RunGame("tap esc\n", o).status, 2);
    o.extraArgs = {"--no-such-option"};
    EXPECT_EQ(soruk_test::RunGame("tap esc\n", o).status, 2);
}

namespace {

// Where text names the option NAME as itself, not as the start of a longer
// one (--capture in --capture-scale); in the manual's source "-" is "\-".
bool NamesOption(const std::string& text, const std::string& name, bool roff) {
    std::string written;
    for (const char c : name) written += roff && c == '-' ? std::string("\\-") : std::string(1, c);
    for (std::size_t at = text.find(written); at != std::string::npos; at = text.find(written, at + 1)) {
        const std::size_t end = at + written.size();
        const bool longer = end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                                  text[end] == '-' || (roff && text.compare(end, 2, "\\-") == 0));
        if (!longer) return true;
    }
    return false;
}

// The part of text from the line starting with `from` up to the one starting with `to`.
std::string Section(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t begin = text.find("\n" + from);
    const std::size_t end = text.find("\n" + to, begin + 1);
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

}  // namespace

// The program prints the help, and the README and the manual page describe
// every option it takes, and each form of the command line.
TEST(Program, HelpIsPrintedAndTheManualAndTheReadmeNameEveryOption) {
    const std::string dir = soruk_test::TempDir();
    const std::string run = "'" + std::string(SORUK_BINARY) + "' --help >'" + dir + "/help.txt' 2>&1";
    ASSERT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(soruk_test::ReadFile(dir + "/help.txt"), host::HelpText());

    const std::string source = std::string(SORUK_TEST_DATA) + "/../../";
    const std::string readme = soruk_test::ReadFile(source + "README.md");
    const std::string manual = soruk_test::ReadFile(source + "dist/soruk.6.in");
    const std::string readmeOptions = Section(readme, "## Options", "Exit status");
    const std::string manualOptions = Section(manual, ".SH OPTIONS", ".SH KEYS");
    ASSERT_FALSE(readmeOptions.empty());
    ASSERT_FALSE(manualOptions.empty());
    for (const std::string& name : host::OptionNames()) {
        EXPECT_TRUE(NamesOption(readmeOptions, "`" + name, false)) << name << " in the README's options";
        EXPECT_TRUE(NamesOption(manualOptions, name, true)) << name << " in the manual's options";
    }
    const std::string synopsis = Section(manual, ".SH SYNOPSIS", ".SH DESCRIPTION");
    const std::string readmeSynopsis = Section(readmeOptions, "```", "| Option");
    for (const char* form :
         {"--write-config", "--headless", "--verify", "--scores", "--watch", "--help", "--version"}) {
        EXPECT_TRUE(NamesOption(synopsis, form, true)) << form << " in the manual's synopsis";
        EXPECT_TRUE(NamesOption(readmeSynopsis, form, false)) << form << " in the README's synopsis";
    }
}
