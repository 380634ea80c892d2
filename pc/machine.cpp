// Power, the host, and the trace channel.
#include "pc/machine.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "pc/dos.h"
#include "pc/internal.h"

namespace pc {
namespace {
std::unique_ptr<host::Host> attachedHost;
}

void PowerOn(std::unique_ptr<host::Host> attached) {
    attachedHost = std::move(attached);
    detail::ResetClock();
    detail::ResetVga();
    detail::ResetKeyboard();
    detail::ResetSpeaker();
    detail::ResetDos();
    if (attachedHost) attachedHost->Mode(0x03);
}

void PowerOn(int argc, char** argv) {
    int status = 0;
    std::string filesDir;
    auto made = host::Create(argc, argv, status, &filesDir);
    if (!made) {
        std::fflush(stdout);
        std::exit(status);
    }
    PowerOn(std::move(made));
    SetFilesDirectory(filesDir);
    // Test hook: SORUK_FAIL_ALLOC=n makes the n-th allocation of the run fail.
    if (const char* n = std::getenv("SORUK_FAIL_ALLOC")) FailAllocation(std::strtoull(n, nullptr, 10));
}

void PowerOff() { attachedHost.reset(); }

host::Host& Host() { return *attachedHost; }

bool Tracing() { return attachedHost && attachedHost->Tracing(); }

void Trace(std::string_view line) {
    if (attachedHost) attachedHost->Trace(line);
}

namespace detail {
host::Host* AttachedHost() { return attachedHost.get(); }
}  // namespace detail

}  // namespace pc
