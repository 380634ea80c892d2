// A session on the window device, in this process (SDL's dummy drivers do).
#pragma once

#include <memory>
#include <string>

#include "host/options.h"
#include "host/sdl/window_device.h"
#include "host/session.h"

namespace soruk_test {

// Null with status set as the program would end: 2 for a bad script, 1 for no window.
inline std::unique_ptr<host::Host> MakeWindowRun(const host::Options& options, int& status) {
    auto session = host::Session::Make(options.session, options.presentation, status);
    if (!session) return nullptr;
    std::string error;
    auto window = host::MakeWindowDevice(options.window, options.presentation, error);
    if (!window) {
        status = host::kExitError;
        return nullptr;
    }
    session->Attach(std::move(window));
    return session;
}

}  // namespace soruk_test
