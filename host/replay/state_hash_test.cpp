// The state hash as scripts write it: sixteen lower-case hex digits, leading
// zeros kept, alone and on the recorder's check lines.
#include "host/replay/state_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/replay/script.h"
#include "tests/support/run.h"

namespace {

TEST(StateHash, FormatIsSixteenLowerCaseHexDigits) {
    const struct {
        std::uint64_t value;
        const char* text;
    } cases[] = {
        {0x00000000000000abull, "00000000000000ab"}, {0x0000000000000000ull, "0000000000000000"},
        {0x0123456789abcdefull, "0123456789abcdef"}, {0x0fffffffffffffffull, "0fffffffffffffff"},
        {0xdeadbeef00000000ull, "deadbeef00000000"}, {0xffffffffffffffffull, "ffffffffffffffff"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text, host::StateHash::Format(c.value));
}

// The check lines of a saved recording.
std::vector<std::string> SavedChecks(const host::ScriptRecorder& recorder, std::uint64_t end) {
    const std::string dir = soruk_test::TempDir();
    EXPECT_TRUE(recorder.Save(dir + "/rec.txt", end));
    std::istringstream in(soruk_test::ReadFile(dir + "/rec.txt"));
    std::filesystem::remove_all(dir);
    std::vector<std::string> checks;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("check", 0) == 0) checks.push_back(line);
    return checks;
}

// "check RETRACE TRACE SCREEN": the retrace in decimal, each hash in sixteen digits.
TEST(StateHash, RecorderWritesEachCheckWithBothHashesPadded) {
    host::ScriptRecorder recorder;
    recorder.Check(70, 0x00000000000000abull, 0x0123456789abcdefull);
    recorder.Check(140, 0, 0xdeadbeef00000000ull);
    recorder.Check(1000070, 0xffffffffffffffffull, 0x0000000000000001ull);
    EXPECT_EQ((std::vector<std::string>{"check 70 00000000000000ab 0123456789abcdef",
                                        "check 140 0000000000000000 deadbeef00000000",
                                        "check 1000070 ffffffffffffffff 0000000000000001"}),
              SavedChecks(recorder, 1000100));
}

}  // namespace
