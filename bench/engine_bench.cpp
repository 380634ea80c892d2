// The engine's hot paths: PCX decoding, the collision test and the blits,
// each beside a plain alternative measured in the same run.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/collide.h"
#include "engine/imgbase.h"
#include "engine/pcximage.h"
#include "pc/dos.h"
#include "tools/pcxwrite.h"

#ifdef SORUK_BENCH_SDL_IMAGE
#include <SDL_image.h>
#endif

namespace {

namespace fs = std::filesystem;

// A full screen like the game's pictures: flat sky in runs, a noisy band of
// detail, a ground of short runs.
std::vector<std::uint8_t> ScreenPicture() {
    std::vector<std::uint8_t> px(64000);
    std::mt19937 rng(7);
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint8_t v;
            if (y < 90) {
                v = static_cast<std::uint8_t>(32 + y / 6);
            } else if (y < 140) {
                v = static_cast<std::uint8_t>(rng() % 256);
            } else {
                v = static_cast<std::uint8_t>(100 + (x / 5 + y / 3) % 8);
            }
            px[static_cast<std::size_t>(y * 320 + x)] = v;
        }
    }
    return px;
}

// The picture written once into a scratch directory; the OS keeps it cached.
const fs::path& PictureDir() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / ("soruk-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        std::vector<std::uint8_t> palette(768);
        for (int i = 0; i < 768; ++i) palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 5);
        tools::WritePcx((d / "SCREEN.PCX").string(), 320, 200, ScreenPicture(), palette);
        std::atexit([] { fs::remove_all(fs::temp_directory_path() / ("soruk-bench-" + std::to_string(::getpid()))); });
        return d;
    }();
    return dir;
}

// DOS names resolve in the current directory: stand in the scratch one while measuring.
class InPictureDir {
public:
    InPictureDir() : previous_(fs::current_path()) { fs::current_path(PictureDir()); }
    ~InPictureDir() { fs::current_path(previous_); }

private:
    fs::path previous_;
};

void BM_LoadPCX_320x200(benchmark::State& state) {
    InPictureDir here;
    PCXImage img;
    for (auto _ : state) {
        if (!img.LoadPCX("SCREEN.PCX", nullptr)) state.SkipWithError("LoadPCX failed");
        benchmark::DoNotOptimize(img.Image);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
    state.counters["file_bytes"] = static_cast<double>(fs::file_size("SCREEN.PCX"));
}
BENCHMARK(BM_LoadPCX_320x200);

#ifdef SORUK_BENCH_SDL_IMAGE
void BM_SdlImageLoad_320x200(benchmark::State& state) {
    const std::string path = (PictureDir() / "SCREEN.PCX").string();
    for (auto _ : state) {
        SDL_Surface* s = IMG_Load(path.c_str());
        if (s == nullptr) {
            state.SkipWithError(IMG_GetError());
            break;
        }
        benchmark::DoNotOptimize(s->pixels);
        SDL_FreeSurface(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_SdlImageLoad_320x200);
#endif

// A picture in far-heap pixels, as a loaded one is.
struct Picture {
    ImageBase img;
    Picture(int w, int h, const std::vector<std::uint8_t>& px) {
        img.Width = static_cast<std::uint16_t>(w);
        img.Height = static_cast<std::uint16_t>(h);
        img.Image = static_cast<std::uint8_t*>(pc::farmalloc(static_cast<std::uint32_t>(px.size())));
        std::memcpy(img.Image, px.data(), px.size());
    }
};

// An arrow 5 x 15 (shaft and head) and a round target 21 x 21.
Picture Arrow() {
    std::vector<std::uint8_t> px(5 * 15, 0);
    for (int y = 0; y < 15; ++y) px[static_cast<std::size_t>(y * 5 + 2)] = 7;
    for (int y = 0; y < 3; ++y)
        for (int x = 2 - y; x <= 2 + y; ++x) px[static_cast<std::size_t>(y * 5 + x)] = 7;
    return Picture(5, 15, px);
}

Picture Target() {
    std::vector<std::uint8_t> px(21 * 21, 0);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 21; ++x)
            if ((x - 10) * (x - 10) + (y - 10) * (y - 10) <= 100) px[static_cast<std::size_t>(y * 21 + x)] = 4;
    return Picture(21, 21, px);
}

// The plain test of the same masks: every pixel of the overlap of the boxes.
char PixelByPixel(const CollisionMap& a, const CollisionMap& b) {
    auto bit = [](const CollisionMap& m, int x, int y) {
        const int c = x - m.Sx, r = y - m.Sy;
        return (m.CMap[r * m.CMWidth + c / 8] >> (7 - c % 8)) & 1;
    };
    const int x0 = std::max(a.Sx, b.Sx), x1 = std::min(a.Sx + a.CMWidth * 8, b.Sx + b.CMWidth * 8);
    const int y0 = std::max(a.Sy, b.Sy), y1 = std::min<int>(a.Ey, b.Ey);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (bit(a, x, y) && bit(b, x, y)) return 1;
    return 0;
}

// Arrow placed at (x, y) against the target at (160, 80).
template <bool kPlain>
void CollisionBench(benchmark::State& state, int x, int y, char expected) {
    Picture arrowPic = Arrow(), targetPic = Target();
    CollisionMap arrow, target;
    arrow.CreateMap(&arrowPic.img);
    target.CreateMap(&targetPic.img);
    target.ComputeBounds(160, 80);
    arrow.ComputeBounds(x, y);
    char hit = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&arrow);
        hit = kPlain ? PixelByPixel(target, arrow) : target.IsCollision(&arrow);
        benchmark::DoNotOptimize(hit);
    }
    if (hit != expected) state.SkipWithError("unexpected result");
}

// The arrow's head just inside the disc, right of the centre.
void BM_Collision_Overlap(benchmark::State& s) {
    CollisionBench<false>(s, 163, 93, 1);
}
void BM_Collision_Overlap_Plain(benchmark::State& s) {
    CollisionBench<true>(s, 163, 93, 1);
}
// In the corner of the target's box, outside the disc: boxes meet, pixels do not.
void BM_Collision_BoxOnly(benchmark::State& s) {
    CollisionBench<false>(s, 150, 68, 0);
}
void BM_Collision_BoxOnly_Plain(benchmark::State& s) {
    CollisionBench<true>(s, 150, 68, 0);
}
BENCHMARK(BM_Collision_Overlap);
BENCHMARK(BM_Collision_Overlap_Plain);
BENCHMARK(BM_Collision_BoxOnly);
BENCHMARK(BM_Collision_BoxOnly_Plain);

// The play area: 320 x 170 into the frame buffer.
std::vector<std::uint8_t> PlayArea() {
    std::vector<std::uint8_t> px = ScreenPicture();
    px.resize(320 * 170);
    for (std::size_t i = 0; i < px.size(); i += 7) px[i] = 0;  // some transparent pixels
    return px;
}

void BM_Display_320x170(benchmark::State& state) {
    Picture pic(320, 170, PlayArea());
    std::vector<std::uint8_t> buf(64000);
    Point2D at;
    for (auto _ : state) {
        pic.img.Display(at, buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 320 * 170);
}
BENCHMARK(BM_Display_320x170);

void BM_DisplayOpaque_320x170(benchmark::State& state) {
    Picture pic(320, 170, PlayArea());
    std::vector<std::uint8_t> buf(64000);
    Point2D at;
    for (auto _ : state) {
        pic.img.DisplayOpaque(at, buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 320 * 170);
}
BENCHMARK(BM_DisplayOpaque_320x170);

void BM_Memcpy_320x170(benchmark::State& state) {
    const std::vector<std::uint8_t> px = PlayArea();
    std::vector<std::uint8_t> buf(64000);
    for (auto _ : state) {
        std::memcpy(buf.data(), px.data(), px.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 320 * 170);
}
BENCHMARK(BM_Memcpy_320x170);

}  // namespace
