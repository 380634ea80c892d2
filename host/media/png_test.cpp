// Screen pictures: the DAC's levels to RGB, and PNG files that read back whole.
#include "host/media/png.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/run.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    std::vector<std::uint8_t> vram = std::vector<std::uint8_t>(64000);
    std::vector<std::uint8_t> dac = std::vector<std::uint8_t>(768);
    host::Screen Screen() const { return {vram.data(), dac.data(), 0x13}; }
};

TEST(WritePng, ReadsBackPixelForPixel) {
    const std::string dir = soruk_test::TempDir();
    std::vector<std::uint8_t> rgb(320 * 200 * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 31 + i / 960);
    const std::string path = dir + "/a.png";
    ASSERT_TRUE(host::WritePng(path, 320, 200, rgb));
    int w = 0, h = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(soruk_test::ReadPng(path, w, h, back));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(back, rgb);
    // Writing again replaces the picture whole.
    std::vector<std::uint8_t> small(2 * 3 * 3, 200);
    ASSERT_TRUE(host::WritePng(path, 2, 3, small));
    ASSERT_TRUE(soruk_test::ReadPng(path, w, h, back));
    EXPECT_EQ(back, small);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);  // no temporaries
}

TEST(WritePng, FailsCleanly) {
    const std::string dir = soruk_test::TempDir();
    const std::vector<std::uint8_t> rgb(320 * 200 * 3);
    EXPECT_FALSE(host::WritePng(dir + "/no/such/dir/a.png", 320, 200, rgb));
    EXPECT_FALSE(host::WritePng(dir + "/short.png", 320, 201, rgb));  // too few pixels
    EXPECT_FALSE(host::WritePng(dir + "/empty.png", 0, 0, {}));
    // A directory in the way: the rename fails and nothing is left behind.
    fs::create_directories(dir + "/taken.png/inside");
    EXPECT_FALSE(host::WritePng(dir + "/taken.png", 320, 200, rgb));
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) files += entry.is_regular_file();
    EXPECT_EQ(files, 0u);
}

}  // namespace
