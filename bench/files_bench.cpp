// What a durable atomic write costs: WriteAtomically (temporary, fsync,
// rename, fsync of the directory) at the sizes the game writes — a 64 000-byte
// picture and a 20 KB recording — beside the plain fwrite and rename a
// careful program without the syncs would do, in the same directory. The
// directory is in the build tree, on a real disk: /tmp may be a tmpfs, where
// an fsync costs nothing.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/atomic_file.h"

namespace {

namespace fs = std::filesystem;

const std::string& Dir() {
    static const std::string dir = [] {
        const std::string d = std::string(SORUK_BUILD_DIR) + "/bench-files-" + std::to_string(::getpid());
        fs::create_directories(d);
        std::atexit(
            [] { fs::remove_all(std::string(SORUK_BUILD_DIR) + "/bench-files-" + std::to_string(::getpid())); });
        return d;
    }();
    return dir;
}

std::vector<char> Bytes(std::size_t n) {
    std::vector<char> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>(i * 131 + 7);
    return b;
}

void BM_WriteAtomically(benchmark::State& state) {
    const auto bytes = Bytes(static_cast<std::size_t>(state.range(0)));
    const std::string path = Dir() + "/synced";
    for (auto _ : state) {
        const bool ok = host::WriteAtomically(
            path, [&](std::FILE* f) { return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size(); });
        if (!ok) state.SkipWithError("the write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_WriteAtomically)->Arg(64000)->Arg(20000)->UseRealTime();

// The baseline: a temporary written with stdio and renamed over the target,
// no syncs (after a power cut the file may be empty or half written).
void BM_FwriteRename_NoSync(benchmark::State& state) {
    const auto bytes = Bytes(static_cast<std::size_t>(state.range(0)));
    const std::string path = Dir() + "/plain", temp = path + ".tmp";
    for (auto _ : state) {
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        const bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size() &&
                        std::fclose(f) == 0 && std::rename(temp.c_str(), path.c_str()) == 0;
        if (!ok) state.SkipWithError("the write failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_FwriteRename_NoSync)->Arg(64000)->Arg(20000)->UseRealTime();

}  // namespace
