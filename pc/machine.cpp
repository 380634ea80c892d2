// Power, the host, and the trace channel.
#include "pc/machine.h"

#include <utility>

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

void PowerOff() {
    attachedHost.reset();
}

bool Tracing() {
    return attachedHost && attachedHost->Tracing();
}

void Trace(std::string_view line) {
    if (attachedHost) attachedHost->Trace(line);
}

namespace detail {
host::Host* AttachedHost() {
    return attachedHost.get();
}
}  // namespace detail

}  // namespace pc
