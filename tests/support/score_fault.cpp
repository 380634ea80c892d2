// The native game's validator of a score file, for the browser tests: the
// fault it finds in each file named, one line each (empty: none). Built
// with the tests, beside them.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/hiscore.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "score_fault: cannot read %s\n", argv[i]);
            return 2;
        }
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::printf("%s\n", ScoreFileFault(bytes).c_str());
    }
    return 0;
}
