// Runs the real game headless with an input script, for end-to-end tests.
#pragma once

#include <string>
#include <vector>

namespace soruk_test {

struct RunOptions {
    std::string workdir;                 // current directory of the run; empty: a fresh temporary one
    std::vector<std::string> extraArgs;  // added after --headless --input SCRIPT --trace FILE
    bool trace = true;
    std::vector<std::string> env;  // NAME=value pairs for the run's environment
};

struct RunResult {
    int status = -1;                 // exit status, or 128 + signal
    std::string out;                 // standard output
    std::string err;                 // standard error
    std::vector<std::string> trace;  // the trace, one JSON object a line
    std::string workdir;             // where it ran (score file, shots)
};

RunResult RunGame(const std::string& script, const RunOptions& options = {});

// A fresh empty directory under the system's temporary directory.
std::string TempDir();

// The whole content of a file, or empty if it cannot be read.
std::string ReadFile(const std::string& path);

// Value of a top-level integer field of a trace line ("Score", "retrace", ...).
long TraceInt(const std::string& line, const std::string& field);

}  // namespace soruk_test
