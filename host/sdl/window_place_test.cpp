// Where a kept window opens among several monitors (the dummy driver has
// one: the window itself on it is in window_device_test.cpp).
#include "host/sdl/window_place.h"

#include <gtest/gtest.h>

#include <climits>
#include <tuple>
#include <vector>

namespace {

// A 1920 x 1080 monitor with a panel along its top, a 1280 x 1024 one to its
// right, and an 800 x 600 one to its left, above the origin.
const std::vector<host::Monitor> kDesk = {
    {{0, 0, 1920, 1080}, {0, 40, 1920, 1040}},
    {{1920, 0, 1280, 1024}, {1920, 0, 1280, 1024}},
    {{-800, -200, 800, 600}, {-800, -200, 800, 600}},
};

TEST(WindowPlace, AKeptPlaceIsFittedToTheMonitorItsMiddleIsOn) {
    const struct Case {
        const char* what;
        SDL_Rect kept;
        int display;  // centred on this one when the place is on none
        int pictureHeight;
        bool placed;
        SDL_Rect want;  // x and y only when placed
    } cases[] = {
        {"as it was", {100, 100, 800, 600}, 0, 240, true, {100, 100, 800, 600}},
        {"under the panel", {100, 0, 800, 600}, 0, 240, true, {100, 40, 800, 600}},
        {"its middle on the panel", {100, -280, 800, 600}, 0, 240, true, {100, 40, 800, 600}},
        {"over two, its middle on the right", {1500, 100, 1000, 700}, 0, 240, true, {1920, 100, 1000, 700}},
        {"too large, its middle on none", {1920, 0, 16384, 16384}, 0, 240, false, {0, 0, 1280, 960}},
        {"too large, its middle on the right", {-5000, -7700, 16384, 16384}, 0, 240, true, {1920, 0, 1280, 960}},
        {"too tall for the panel's", {0, 0, 1920, 1080}, 0, 240, true, {0, 40, 1280, 960}},
        {"too large, square pixels", {0, 0, 1920, 1080}, 0, 200, true, {0, 40, 1600, 1000}},
        {"too large for the small one", {-900, -300, 1600, 1200}, 0, 240, true, {-800, -200, 640, 480}},
        {"on none, centred on the small one", {5000, 5000, 1600, 1200}, 2, 240, false, {0, 0, 640, 480}},
        {"the largest of all", {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, 0, 240, false, {0, 0, 1280, 960}},
        {"the least of all", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, 1, 240, false, {0, 0, 1280, 960}},
        {"the largest size on the small one",
         {-800 - INT_MAX / 2, -200 - INT_MAX / 2, INT_MAX, INT_MAX},
         0,
         240,
         true,
         {-800, -200, 640, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const host::Opening o = host::FitPlace(c.kept, true, true, 960, 720, c.pictureHeight, kDesk, c.display);
        EXPECT_EQ(o.placed, c.placed);
        EXPECT_EQ(o.rect.w, c.want.w);
        EXPECT_EQ(o.rect.h, c.want.h);
        if (c.placed) {
            EXPECT_EQ(o.rect.x, c.want.x);
            EXPECT_EQ(o.rect.y, c.want.y);
        }
    }
}

// A monitor smaller than the window at 1x still gets the picture's shape.
TEST(WindowPlace, OnAMonitorSmallerThanOneTimesTheShapeIsKept) {
    const std::vector<host::Monitor> tiny = {{{0, 0, 300, 200}, {0, 0, 300, 200}}};
    for (const auto& [pictureHeight, w, h] : {std::tuple{240, 266, 200}, std::tuple{200, 300, 187}}) {
        const host::Opening o = host::FitPlace({0, 0, 960, 720}, true, true, 960, 720, pictureHeight, tiny, 0);
        EXPECT_EQ(o.rect.w, w);
        EXPECT_EQ(o.rect.h, h);
    }
}

// What the command line names is taken as it is, wherever the place was.
TEST(WindowPlace, TheCommandLineWins) {
    const host::Opening sized = host::FitPlace({100, 100, 16384, 16384}, false, true, 5120, 3840, 240, kDesk, 0);
    EXPECT_EQ(sized.rect.w, 5120);
    EXPECT_EQ(sized.rect.h, 3840);
    const host::Opening shown = host::FitPlace({100, 100, 800, 600}, true, false, 960, 720, 240, kDesk, 1);
    EXPECT_FALSE(shown.placed);
    EXPECT_EQ(shown.rect.w, 800);
}

}  // namespace
