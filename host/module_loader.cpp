/*
 * Finds a module on disk, loads it and gives out its table only when its interface number and
 * version match the game's. OpenModule does the search and the check; MakeEncoder takes the
 * checked stamp as the whole table, which works because the stamp is its first member. The reason
 * for a failure travels back through why into the caller's error.
 */
#include "host/module_loader.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef SORUK_MODULE_DIR
#define SORUK_MODULE_DIR "/usr/local/lib/soruk"
#endif
#ifndef SORUK_MODULE_RELDIR
#define SORUK_MODULE_RELDIR "../lib/soruk"
#endif
#ifndef SORUK_VERSION
#define SORUK_VERSION "0"
#endif

namespace fs = std::filesystem;

namespace host {

const ModuleStamp* OpenModule(const char* module, const char* entry, std::string& why) {
    std::error_code ec;
    const fs::path exeDir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    // In order of preference: the first module that loads decides the result.
    const fs::path places[] = {exeDir / module, exeDir / SORUK_MODULE_RELDIR / module,
                               fs::path(SORUK_MODULE_DIR) / module};
    why = "not found";
    for (const fs::path& place : places) {
        if (!fs::exists(place, ec)) continue;
        // RTLD_NOW resolves the module's functions here, so a missing one fails the load instead
        // of a later call.
        void* handle = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            why = ::dlerror();
            // A module that cannot be loaded does not end the search, but one from another build
            // does, below.
            continue;
        }
        void* symbol = ::dlsym(handle, entry);
        if (symbol == nullptr) {
            why = place.string() + " is from another build of the game (it has no " + entry + "): reinstall the game";
            return nullptr;
        }
        const auto* stamp = reinterpret_cast<const ModuleStamp* (*)()>(symbol)();
        // The versions are compared as text, since each binary holds its own copy of the string.
        if (stamp->interface != kModuleInterface || std::strcmp(stamp->build, SORUK_VERSION) != 0) {
            why = place.string() + " is from another build of the game (" + stamp->build + ", interface " +
                  std::to_string(stamp->interface) + "; this game is " + SORUK_VERSION + ", interface " +
                  std::to_string(kModuleInterface) + "): reinstall the game";
            return nullptr;
        }
        return stamp;
    }
    return nullptr;
}

std::unique_ptr<MediaSink> MakeEncoder(const CaptureSettings& settings, std::string& error) {
    std::string why;
    if (const auto* encoder = OpenModuleTable<EncoderModule>(kEncoderModule, kEncoderEntry, why))
        return std::unique_ptr<MediaSink>(encoder->open(settings, error));
    error = std::string("cannot open the video module ") + kEncoderModule + ": " + why;
    return nullptr;
}

}  // namespace host
