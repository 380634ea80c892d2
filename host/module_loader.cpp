#include "host/module_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#ifndef SORUK_MODULE_DIR
#define SORUK_MODULE_DIR "/usr/local/lib/soruk"
#endif
#ifndef SORUK_MODULE_RELDIR
#define SORUK_MODULE_RELDIR "../lib/soruk"
#endif

namespace fs = std::filesystem;

namespace host {

void* ModuleEntry(const char* module, const char* entry, std::string& why) {
    std::error_code ec;
    const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    const fs::path places[] = {exeDir / module, exeDir / SORUK_MODULE_RELDIR / module,
                               fs::path(SORUK_MODULE_DIR) / module};
    why = "not found";
    for (const fs::path& place : places) {
        if (!fs::exists(place, ec)) continue;
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            why = ::dlerror();
            continue;
        }
        if (void* made = ::dlsym(handle, entry)) return made;
        why = place.string() + " has no " + entry;
    }
    return nullptr;
}

}  // namespace host
