// The modules from outside: a window module left from another build is
// refused with a clear message, never called.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "host/modules.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;

TEST(Modules, AWindowModuleFromAnotherBuildIsRefused) {
    const struct {
        const char* module;
        std::string says;
    } cases[] = {
        {"stamped", "is from another build of the game (0.9.0, interface " +
                        std::to_string(host::kModuleInterface - 1) + "; this game is"},
        {"unstamped", "is from another build of the game (it has no SorukWindowModule)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        // The loader looks beside the binary first.
        const fs::path dir = soruk_test::TempDir();
        fs::copy_file(SORUK_BINARY, dir / "soruk");
        fs::copy_file(fs::path(SORUK_BUILD_DIR) / "tests" / "other-build" / c.module / "soruk-sdl.so",
                      dir / "soruk-sdl.so");
        const std::string err = (dir / "err.txt").string();
        // A display, but none there: the error box this run would show cannot open and wait.
        const int status = std::system(("cd " + dir.string() + " && DISPLAY=:999 ./soruk 2>" + err).c_str());
        const std::string said = soruk_test::ReadFile(err);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        EXPECT_NE(said.find("soruk: cannot open the window module soruk-sdl.so: " + (dir / "soruk-sdl.so").string() +
                            " " + c.says),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find("reinstall the game"), std::string::npos) << said;
        EXPECT_EQ(said.find("an old module was called"), std::string::npos) << said;
    }
}
