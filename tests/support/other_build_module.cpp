// A window module from another build of the game, as an upgrade can leave
// one behind: either stamped with another interface, or from before the
// stamp, with an entry point of another name.
#include "host/modules.h"

#ifdef SORUK_FIXTURE_UNSTAMPED
extern "C" __attribute__((visibility("default"))) void* SorukMakeSdlHost() {
    return nullptr;
}
#else
namespace {
host::Device* Open(const host::WindowOptions&, const host::Presentation&, std::string& error) {
    error = "an old module was called";
    return nullptr;
}
const host::WindowModule kModule{{host::kModuleInterface - 1, "0.9.0"}, Open};
}  // namespace

extern "C" __attribute__((visibility("default"))) const host::ModuleStamp* SorukWindowModule() {
    return &kModule.stamp;
}
#endif
