// Power, the host, and the trace channel.
#include "pc/machine.h"

#include <utility>

#include "pc/internal.h"

namespace pc {
namespace {
std::unique_ptr<host::Host> attachedHost;
// Kept with the power rather than in the DOS services, so that no reset can
// lose it and nothing can set it but a power-on.
std::string filesDir;
}  // namespace

void PowerOn(std::unique_ptr<host::Host> attached, std::string filesDirectory) {
    attachedHost = std::move(attached);
    filesDir = std::move(filesDirectory);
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
    return attachedHost && attachedHost->Tracing();
}

void Trace(std::string_view line) {
    if (attachedHost) attachedHost->Trace(line);
}

void Announce(const host::Announcement& news) {
    if (attachedHost) attachedHost->Event(news);
}

namespace detail {
host::Host* AttachedHost() {
    return attachedHost.get();
}
}  // namespace detail

}  // namespace pc
