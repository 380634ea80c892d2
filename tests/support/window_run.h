// A session on the window device, in this process (SDL's dummy drivers do).
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// The 960 x 720 window's surface as it stands, 0xRRGGBB a pixel (the dummy
// driver draws in software, so what the player would see is readable back).
inline std::vector<std::uint32_t> WindowPixels(SDL_Window* window) {
    std::vector<std::uint32_t> pixels(960 * 720);
    SDL_Surface* s = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!s || s->w != 960 || s->h != 720) {
        ADD_FAILURE() << "no window surface of 960 x 720";
        return pixels;
    }
    EXPECT_EQ(SDL_ConvertPixels(960, 720, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_ARGB8888,
                                pixels.data(), 960 * 4),
              0);
    for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

}  // namespace soruk_test
