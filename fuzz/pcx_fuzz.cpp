// Feeds arbitrary bytes to the PCX loader as a file, then draws and masks
// whatever it accepts. The loader refuses bad files with 0; it must
// never fault, leak a block or a file, or accept a picture it cannot hold.
#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/collide.h"
#include "engine/palette.h"
#include "engine/pcximage.h"
#include "pc/dos.h"

namespace {

int OpenFiles()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "pcx_fuzz: %s\n", what);
        std::abort();
    }
}

// Draws and masks an accepted picture at a place taken from the input.
// (Remapping is left out: its 256 colour searches do not depend on the file
// and would cost more than everything else together.)
void Use(PCXImage& img, const std::uint8_t* data, std::size_t size)
{
    Check(img.Image != nullptr, "accepted without pixels");
    Check(static_cast<std::uint32_t>(img.Width) * img.Height <= 65535, "accepted a picture of 65536 pixels or more");
    Check(img.Width <= img.BytesPerLine, "accepted a picture wider than its lines");
    static std::vector<std::uint8_t> screen(64000);
    Point2D at;
    if (size >= 4) at.SetPoint(static_cast<std::int8_t>(data[size - 1]) * 3, static_cast<std::int8_t>(data[size - 2]) * 2);
    img.OriginX = static_cast<std::int16_t>(-(img.Width / 2));
    img.OriginY = static_cast<std::int16_t>(-(img.Height / 2));
    img.Display(at, screen.data());
    img.DisplayOpaque(at, screen.data());
    CollisionMap a, b;
    a.CreateMap(&img);
    b.CreateMap(&img);
    a.ComputeBounds(at.X, at.Y);
    b.ComputeBounds(at.X + (size % 17) - 8, at.Y + (size % 5) - 2);
    (void)a.IsCollision(&b);
    (void)CollisionTestBitmap(&b, &a);
}

char dir[] = "/dev/shm/soruk-pcx-fuzz-XXXXXX";
int baselineFiles = 0;
std::uint64_t runs = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // DOS names land in the current directory: work in a scratch one in memory.
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) {
        std::perror("pcx_fuzz: scratch directory");
        std::exit(1);
    }
    std::atexit([] {
        std::remove("FUZZ.PCX");
        rmdir(dir);
    });
    baselineFiles = OpenFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* f = std::fopen("FUZZ.PCX", "wb");
    if (f == nullptr) return 0;
    if (size != 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    const std::uint64_t blocks = pc::LiveAllocations();
    {
        Palette pal;
        PCXImage img;
        if (img.LoadPCX("FUZZ.PCX", &pal)) Use(img, data, size);
        Check(img.LineBuffer == nullptr, "line buffer left behind");
        // Loaded again over what the first load left, with no palette.
        if (img.LoadPCX("FUZZ.PCX", nullptr)) Use(img, data, size);
        Check(img.LineBuffer == nullptr, "line buffer left behind");
        img.Reset();
        Check(pc::LiveAllocations() == blocks, "pixels left after Reset");
    }
    Check(pc::LiveAllocations() == blocks, "far heap blocks leaked");
    if (++runs % 4096 == 0) Check(OpenFiles() == baselineFiles, "file left open");
    return 0;
}
