// Program entry: the host, the machine, then the game from intro to the last table.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "host/create.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "soruk/game.h"

int main(int argc, char** argv) {
    int status = 0;
    std::string filesDir;
    auto made = host::Create(argc, argv, status, &filesDir);
    if (!made) {
        std::fflush(stdout);
        return status;
    }
    pc::PowerOn(std::move(made), std::move(filesDir));
    // Test hook: SORUK_FAIL_ALLOC=n makes the n-th allocation of the run fail.
    if (const char* n = std::getenv("SORUK_FAIL_ALLOC")) pc::FailAllocation(std::strtoull(n, nullptr, 10));
    InitGame();
    Introduce();
    Play();
    EndGame();
    pc::exit(0);
}
