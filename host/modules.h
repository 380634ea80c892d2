// What the game and the modules it loads (the window, the video encoder)
// agree on. Each module exports one symbol, a function returning its table;
// the table starts with a stamp that the loader checks first, so that a
// module left from another build is refused instead of called.
#pragma once

#include <string>
#include <string_view>

#include "host/device.h"
#include "host/media/capture.h"
#include "host/module_headers_hash.h"
#include "host/options.h"

namespace host {

// Raised whenever anything a module sees changes: the device, the options it
// gets, the media sinks and their settings. The build holds it to that: it
// hashes the code of this header and of the host headers it includes
// (cmake/module_interface.cmake) and stops here, with the hash to record,
// until kModuleHeadersHash is the hash kModuleInterface was raised for.
inline constexpr int kModuleInterface = 13;
inline constexpr const char* kModuleHeadersHash = "0aeb0291cc3d785a";
static_assert(std::string_view(kModuleHeadersHash) == SORUK_MODULE_HEADERS_HASH, SORUK_MODULE_HEADERS_CHANGED);

struct ModuleStamp {
    int interface;
    const char* build;  // the game's version the module was built with
};

struct WindowModule {
    ModuleStamp stamp;
    // The window, or null with error set (no display, no renderer).
    Device* (*open)(const WindowOptions& options, const Presentation& presentation, std::string& error);
    // Shows an error that ends the game in a message box, for a player who
    // started it from a menu and has no terminal to read it in; false if
    // no box could be shown.
    bool (*showError)(const char* text);
};
#ifdef _WIN32
inline constexpr const char* kWindowModule = "soruk-sdl.dll";
#else
inline constexpr const char* kWindowModule = "soruk-sdl.so";
#endif
inline constexpr const char* kWindowEntry = "SorukWindowModule";

struct EncoderModule {
    ModuleStamp stamp;
    // The video file's encoder, or null with error set.
    MediaSink* (*open)(const CaptureSettings& settings, std::string& error);
};
inline constexpr const char* kEncoderModule = "soruk-capture.so";
inline constexpr const char* kEncoderEntry = "SorukEncoderModule";

}  // namespace host
