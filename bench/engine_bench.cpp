// The engine's hot paths on the game's own pictures: PCX decoding, the
// collision test and the blits at the sizes the play loop draws, each beside
// what a straightforward port would write, measured in the same run.
#include <unistd.h>

#include <algorithm>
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

// The game's own pictures, as the art tool wrote them into the build tree,
// each with its origin at the centre as the game sets it.
struct GamePicture {
    PCXImage img;
    explicit GamePicture(const std::string& file) {
        const fs::path previous = fs::current_path();
        fs::current_path(SORUK_BUILD_DIR);
        const std::string dosName = "IMAGES\\" + file;
        ok = img.LoadPCX(dosName.c_str(), nullptr) != 0;
        fs::current_path(previous);
        img.OriginX = static_cast<std::int16_t>(-(img.GetWidth() / 2));
        img.OriginY = static_cast<std::int16_t>(-(img.GetHeight() / 2));
    }
    bool ok = false;
};

// The test a straightforward port would write on the 8-bit pictures: the
// overlap of the boxes (centred on the positions, as the masks' are), pixel
// by pixel, both pictures non-zero.
char NaiveCollision(const ImageBase& a, int ax, int ay, const ImageBase& b, int bx, int by) {
    const int aSx = ax - a.Width / 2, aSy = ay - a.Height / 2;
    const int bSx = bx - b.Width / 2, bSy = by - b.Height / 2;
    const int x0 = std::max(aSx, bSx), x1 = std::min(aSx + a.Width, bSx + b.Width);
    const int y0 = std::max(aSy, bSy), y1 = std::min(aSy + a.Height, bSy + b.Height);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (a.Image[(y - aSy) * a.Width + (x - aSx)] != 0 && b.Image[(y - bSy) * b.Width + (x - bSx)] != 0)
                return 1;
    return 0;
}

// Where the arrow goes against the target at (160, 40): the first place up
// the target's middle column where the pictures meet (an arrow's head just
// in), or, for boxes that meet without pixels, the place with the largest
// such overlap (the naive test's worst miss).
struct Placement {
    int x = 0, y = 0;
    bool found = false;
};

Placement FindPlacement(const ImageBase& target, const ImageBase& arrow, bool hit) {
    constexpr int tx = 160, ty = 40;
    Placement best;
    int bestArea = -1;
    for (int y = ty + 40; y >= ty - 40; --y)
        for (int x = tx - 30; x <= tx + 30; ++x) {
            const int w = std::min(tx - target.Width / 2 + target.Width, x - arrow.Width / 2 + arrow.Width) -
                          std::max(tx - target.Width / 2, x - arrow.Width / 2);
            const int h = std::min(ty - target.Height / 2 + target.Height, y - arrow.Height / 2 + arrow.Height) -
                          std::max(ty - target.Height / 2, y - arrow.Height / 2);
            if (w <= 0 || h <= 0) continue;
            const bool meets = NaiveCollision(target, tx, ty, arrow, x, y) != 0;
            if (hit && meets && x == tx) return {x, y, true};
            if (!hit && !meets && w * h > bestArea) {
                bestArea = w * h;
                best = {x, y, true};
            }
        }
    return best;
}

enum class Test { Masks, Naive };

template <Test kTest>
void CollisionBench(benchmark::State& state, bool hit) {
    GamePicture targetPic("TARGET.PCX"), arrowPic("ARROW.PCX");
    if (!targetPic.ok || !arrowPic.ok) return state.SkipWithError("the game's pictures are not built");
    const Placement at = FindPlacement(targetPic.img, arrowPic.img, hit);
    if (!at.found) return state.SkipWithError("no such placement for these pictures");
    CollisionMap target, arrow;
    target.CreateMap(&targetPic.img);
    arrow.CreateMap(&arrowPic.img);
    target.ComputeBounds(160, 40);
    arrow.ComputeBounds(at.x, at.y);
    char result = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&arrow);
        if constexpr (kTest == Test::Masks)
            result = target.IsCollision(&arrow);
        else
            result = NaiveCollision(targetPic.img, 160, 40, arrowPic.img, at.x, at.y);
        benchmark::DoNotOptimize(result);
    }
    if (result != (hit ? 1 : 0)) state.SkipWithError("unexpected result");
    state.counters["arrow_w"] = arrowPic.img.Width;
    state.counters["target_w"] = targetPic.img.Width;
}

// The game's arrow and target: a hit, and boxes that meet without pixels.
void BM_Collision_Hit(benchmark::State& s) {
    CollisionBench<Test::Masks>(s, true);
}
void BM_Collision_Hit_Naive(benchmark::State& s) {
    CollisionBench<Test::Naive>(s, true);
}
void BM_Collision_BoxOnly(benchmark::State& s) {
    CollisionBench<Test::Masks>(s, false);
}
void BM_Collision_BoxOnly_Naive(benchmark::State& s) {
    CollisionBench<Test::Naive>(s, false);
}
BENCHMARK(BM_Collision_Hit);
BENCHMARK(BM_Collision_Hit_Naive);
BENCHMARK(BM_Collision_BoxOnly);
BENCHMARK(BM_Collision_BoxOnly_Naive);

// The blit a straightforward port would write: each row clipped to the
// buffer, then pixel by pixel, colour 0 transparent.
void PlainDisplay(const ImageBase& img, Point2D pos, std::uint8_t* buf) {
    for (int y = 0; y < img.Height; ++y) {
        const long row = (long(pos.Y) + img.OriginY + y) * 320 + pos.X + img.OriginX;
        const int first = static_cast<int>(std::max(0L, -row));
        const int last = static_cast<int>(std::min<long>(img.Width, 64000 - row));
        const std::uint8_t* src = img.Image + y * img.Width;
        for (int x = first; x < last; ++x)
            if (src[x] != 0) buf[row + x] = src[x];
    }
}

// What the play loop blits, each at a place on the play area: the bow, an
// arrow, a target (the bonus and penalty ones are its size), an explosion,
// a frog; and a digit of the counters, drawn opaque.
const char* const kSprites[] = {"BOW_1.PCX", "ARROW.PCX", "TARGET.PCX", "EXPLODE.PCX", "FROG.PCX", "0.PCX"};

template <bool kPlain>
void SpriteBench(benchmark::State& state) {
    const char* file = kSprites[state.range(0)];
    GamePicture pic(file);
    if (!pic.ok) return state.SkipWithError("the game's pictures are not built");
    const bool opaque = file[0] == '0';
    std::vector<std::uint8_t> buf(64000);
    Point2D at;
    at.SetPoint(150, opaque ? 185 : 100);
    for (auto _ : state) {
        if (opaque) {
            if constexpr (kPlain) {
                for (int y = 0; y < pic.img.Height; ++y)
                    std::memcpy(
                        &buf[static_cast<std::size_t>((at.Y + pic.img.OriginY + y) * 320 + at.X + pic.img.OriginX)],
                        pic.img.Image + y * pic.img.Width, pic.img.Width);
            } else {
                pic.img.DisplayOpaque(at, buf.data());
            }
        } else if constexpr (kPlain) {
            PlainDisplay(pic.img, at, buf.data());
        } else {
            pic.img.Display(at, buf.data());
        }
        benchmark::ClobberMemory();
    }
    state.SetLabel(std::string(file) + " " + std::to_string(pic.img.Width) + "x" + std::to_string(pic.img.Height) +
                   (opaque ? " opaque" : ""));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * pic.img.Width * pic.img.Height);
}
void BM_Display_Sprite(benchmark::State& s) {
    SpriteBench<false>(s);
}
void BM_Display_Sprite_Plain(benchmark::State& s) {
    SpriteBench<true>(s);
}
BENCHMARK(BM_Display_Sprite)->DenseRange(0, 5);
BENCHMARK(BM_Display_Sprite_Plain)->DenseRange(0, 5);

// The intro and the briefings: one opaque full screen, straight into video
// memory, beside a bare copy of as many bytes.
void BM_DisplayOpaque_Briefing(benchmark::State& state) {
    GamePicture pic("BRIEF1.PCX");
    if (!pic.ok) return state.SkipWithError("the game's pictures are not built");
    pic.img.OriginX = pic.img.OriginY = 0;  // drawn at the corner
    std::vector<std::uint8_t> buf(64000);
    Point2D at;
    for (auto _ : state) {
        pic.img.DisplayOpaque(at, buf.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_DisplayOpaque_Briefing);

void BM_Memcpy_FullScreen(benchmark::State& state) {
    const std::vector<std::uint8_t> px = ScreenPicture();
    std::vector<std::uint8_t> buf(64000);
    for (auto _ : state) {
        std::memcpy(buf.data(), px.data(), px.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64000);
}
BENCHMARK(BM_Memcpy_FullScreen);

}  // namespace
