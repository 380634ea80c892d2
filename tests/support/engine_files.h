// Helpers of the engine tests: a scratch directory to work in, raw PCX bytes
// built field by field, and a count of the files the process holds open.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/pcximage.h"
#include "tests/support/run.h"

namespace soruk_test {

using Bytes = std::vector<std::uint8_t>;

// Runs each test in a fresh current directory, where DOS names land.
class InScratchDir : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        dir_ = soruk_test::TempDir();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path previous_;
    std::string dir_;
};

inline void WriteBytes(const std::string& name, const Bytes& bytes) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    if (!bytes.empty()) {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    std::fclose(f);
}

inline Bytes ReadBytes(const std::string& name) {
    const std::string s = soruk_test::ReadFile(name);
    return Bytes(s.begin(), s.end());
}

// Entries of /proc/self/fd: a loader that leaks a file shows up here.
inline int OpenFiles() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) {
            ++n;
        }
        closedir(d);
    }
    return n;
}

// A header with the fields the loader reads; everything else zero.
inline PCX_HEADER Header(int width, int height, int bytesPerLine, int version = 5, int planes = 1) {
    PCX_HEADER h;
    std::memset(&h, 0, sizeof h);
    h.Manufacturer = 10;
    h.Version = static_cast<std::uint8_t>(version);
    h.Encoding = 1;
    h.BitsPerPixel = 8;
    h.XMin = 0;
    h.YMin = 0;
    h.XMax = static_cast<std::uint16_t>(width - 1);
    h.YMax = static_cast<std::uint16_t>(height - 1);
    h.NPlanes = static_cast<std::uint8_t>(planes);
    h.BytesPerLine = static_cast<std::uint16_t>(bytesPerLine);
    return h;
}

// Literal bytes where allowed, values of C0h and above as runs of one.
inline Bytes Encode(const Bytes& line) {
    Bytes out;
    for (std::uint8_t b : line) {
        if ((b & 0xC0) == 0xC0) {
            out.push_back(0xC1);
        }
        out.push_back(b);
    }
    return out;
}

// Header, then the coded picture, then (when given) a marker byte and 768 levels.
inline Bytes PcxFile(const PCX_HEADER& h, const Bytes& data, const Bytes& trailer = {}, int marker = 12) {
    Bytes out;
    out.reserve(sizeof h + data.size() + 1 + trailer.size());
    const auto* head = reinterpret_cast<const std::uint8_t*>(&h);
    out.assign(head, head + sizeof h);
    out.insert(out.end(), data.begin(), data.end());
    if (!trailer.empty()) {
        out.push_back(static_cast<std::uint8_t>(marker));
        out.insert(out.end(), trailer.begin(), trailer.end());
    }
    return out;
}

// A whole picture, row by row, each line padded to bytesPerLine with zeros.
inline Bytes PcxPicture(int width, int height, const Bytes& pixels, int bytesPerLine = 0, const Bytes& trailer = {}) {
    if (bytesPerLine == 0) {
        bytesPerLine = width;
    }
    Bytes data;
    for (int y = 0; y < height; ++y) {
        Bytes line(pixels.begin() + y * width, pixels.begin() + (y + 1) * width);
        line.resize(static_cast<std::size_t>(bytesPerLine), 0);
        const Bytes coded = Encode(line);
        data.insert(data.end(), coded.begin(), coded.end());
    }
    return PcxFile(Header(width, height, bytesPerLine), data, trailer);
}

}  // namespace soruk_test
