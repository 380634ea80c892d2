/*
 * Runs the game binary through the shell inside a work directory, then gathers the exit status,
 * both output streams and the trace lines from there. The script and output files have fixed
 * names, so a second run in the same directory overwrites those of the first.
 */
#include "tests/support/run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace soruk_test {
namespace {
// No test sees the desktop it is run from: a window test brings its own X
// server, and the game's error box on the developer's display would wait
// for a click.
[[maybe_unused]] const bool kNoDesktop = [] {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    return true;
}();
}  // namespace

std::string TempDir() {
    static std::atomic<int> counter{0};
    const fs::path base =
        fs::temp_directory_path() / ("soruk-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Process ids come round again, so leftovers of an earlier process under the same name are
    // cleared first.
    fs::remove_all(base);
    fs::create_directories(base);
    return base.string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

static std::string Quote(const std::string& s) {
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (char c : s) {
        if (c == '\'')
            q += "'\\''";
        else
            q += c;
    }
    return q + "'";
}

RunResult RunGame(const std::string& script, const RunOptions& options) {
    RunResult r;
    r.workdir = options.workdir.empty() ? TempDir() : options.workdir;
    const fs::path dir(r.workdir);
    const fs::path scriptPath = dir / "input.script";
    const fs::path tracePath = dir / "trace.jsonl";
    const fs::path outPath = dir / "stdout.txt";
    const fs::path errPath = dir / "stderr.txt";
    { std::ofstream(scriptPath) << script; }
    std::string cmd = "cd " + Quote(r.workdir) + " && env";
    for (const auto& e : options.env) cmd += " " + Quote(e);
    cmd += " " + Quote(SORUK_BINARY) + " --headless --input " + Quote(scriptPath.string());
    if (options.trace) cmd += " --trace " + Quote(tracePath.string());
    for (const auto& a : options.extraArgs) cmd += " " + Quote(a);
    cmd += " >" + Quote(outPath.string()) + " 2>" + Quote(errPath.string());
    // The result is a wait status, not an exit code. The shell reports a child killed by signal 11
    // as exit 139; the signal branch gives the same number when the shell itself is killed.
    const int raw = std::system(cmd.c_str());
    if (WIFEXITED(raw))
        r.status = WEXITSTATUS(raw);
    else if (WIFSIGNALED(raw))
        r.status = 128 + WTERMSIG(raw);
    r.out = ReadFile(outPath.string());
    r.err = ReadFile(errPath.string());
    // With tracing off in a fresh directory there is no file, ReadFile gives an empty string and
    // the trace stays empty.
    std::istringstream t(ReadFile(tracePath.string()));
    for (std::string line; std::getline(t, line);)
        if (!line.empty()) r.trace.push_back(line);
    return r;
}

long TraceInt(const std::string& line, const std::string& field) {
    // The quotes in the key keep a field from matching the tail of a longer name.
    const std::string key = "\"" + field + "\":";
    const auto at = line.find(key);
    if (at == std::string::npos) throw std::runtime_error("no field " + field + " in " + line);
    return std::strtol(line.c_str() + at + key.size(), nullptr, 10);
}

}  // namespace soruk_test
