// The modules on Windows: DLLs beside soruk.exe, loaded with LoadLibrary. There
// is no video module here (FFmpeg is not built for Windows).
#include "host/module_loader.h"

#define WIN32_LEAN_AND_MEAN  // no "interface" macro
#include <windows.h>

#include <cstring>

#include "host/media/capture.h"
#include "host/platform.h"
#include "host/win/utf8.h"

#ifndef SORUK_VERSION
#define SORUK_VERSION "0"
#endif

namespace host {

const ModuleStamp* OpenModule(const char* module, const char* entry, std::string& why) {
    const std::string place = ExecutableDirectory() + "\\" + module;
    // The DLLs a module needs (SDL2.dll) are looked for beside it, not in the
    // current directory.
    HMODULE handle = ::LoadLibraryExW(win::Wide(place).c_str(), nullptr,
                                      LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (handle == nullptr) {
        const DWORD error = ::GetLastError();
        why = error == ERROR_MOD_NOT_FOUND && ::GetFileAttributesW(win::Wide(place).c_str()) == INVALID_FILE_ATTRIBUTES
                  ? "not found beside soruk.exe"
                  : place + " cannot be loaded (error " + std::to_string(error) + ")";
        return nullptr;
    }
    const auto symbol =
        reinterpret_cast<const ModuleStamp* (*)()>(reinterpret_cast<void (*)()>(::GetProcAddress(handle, entry)));
    if (symbol == nullptr) {
        why = place + " is from another build of the game (it has no " + entry + "): reinstall the game";
        return nullptr;
    }
    const ModuleStamp* stamp = symbol();
    if (stamp->interface != kModuleInterface || std::strcmp(stamp->build, SORUK_VERSION) != 0) {
        why = place + " is from another build of the game (" + stamp->build + ", interface " +
              std::to_string(stamp->interface) + "; this game is " + SORUK_VERSION + ", interface " +
              std::to_string(kModuleInterface) + "): reinstall the game";
        return nullptr;
    }
    return stamp;
}

std::unique_ptr<MediaSink> MakeEncoder(const CaptureSettings&, std::string& error) {
    error = "videos are made by the Linux build of the game (FFmpeg is not built for Windows); --wav writes the sound";
    return nullptr;
}

}  // namespace host
