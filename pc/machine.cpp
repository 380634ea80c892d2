// Power, the host, and the trace channel.
#include "pc/machine.h"

#include <utility>

#include "pc/internal.h"
#include "pc/state.h"

namespace pc {
namespace {
std::unique_ptr<host::Host> attachedHost;
// Kept with the power rather than in the DOS services, so that no reset can
// lose it and nothing can set it but a power-on.
std::string filesDir;
bool unseen = false;  // running ahead: the host sees and hears none of it
}  // namespace

void PowerOn(std::unique_ptr<host::Host> attached, std::string filesDirectory) {
    attachedHost = std::move(attached);
    filesDir = std::move(filesDirectory);
    unseen = false;
    SetProgramState({});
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

const std::string& FilesDirectory() {
    return filesDir;
}

bool Tracing() {
    host::Host* h = detail::AttachedHost();
    return h != nullptr && h->Tracing();
}

void Trace(std::string_view line) {
    if (host::Host* h = detail::AttachedHost()) h->Trace(line);
}

void Announce(const host::Announcement& news) {
    if (host::Host* h = detail::AttachedHost()) h->Event(news);
}

void RunUnseen(bool on) {
    unseen = on;
}

namespace detail {
host::Host* AttachedHost() {
    return unseen ? nullptr : attachedHost.get();
}
host::Host* PoweredHost() {
    return attachedHost.get();
}
}  // namespace detail

}  // namespace pc
