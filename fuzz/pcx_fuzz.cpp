// Feeds arbitrary bytes to the PCX loader as a file, then draws and masks
// whatever it accepts. The loader refuses bad files with 0; it must
// never fault, leak a block or a file, or accept a picture it cannot hold.
#include <dirent.h>
#include <sys/mman.h>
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

int OpenFiles() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "pcx_fuzz: %s\n", what);
        std::abort();
    }
}

// Draws and masks an accepted picture at a place taken from the input.
// (Remapping is left out: its 256 colour searches do not depend on the file
// and would cost more than everything else together.)
void Use(PCXImage& img, const std::uint8_t* data, std::size_t size) {
    Check(img.Image != nullptr, "accepted without pixels");
    Check(static_cast<std::uint32_t>(img.Width) * img.Height <= 65535, "accepted a picture of 65536 pixels or more");
    Check(img.Width <= img.BytesPerLine, "accepted a picture wider than its lines");
    static std::vector<std::uint8_t> screen(64000);
    Point2D at;
    if (size >= 4)
        at.SetPoint(static_cast<std::int8_t>(data[size - 1]) * 3, static_cast<std::int8_t>(data[size - 2]) * 2);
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

int input = -1;           // memfd holding the current input
char inputName[16] = {};  // its DOS name: the descriptor's number
int baselineFiles = 0;
std::uint64_t runs = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // DOS names resolve in the current directory. Standing in /proc/self/fd, the
    // name of the memfd's number opens the input afresh, and nothing is left
    // on disk however the run ends.
    input = memfd_create("pcx_fuzz", 0);
    if (input < 0 || chdir("/proc/self/fd") != 0) {
        std::perror("pcx_fuzz: input file");
        std::exit(1);
    }
    std::snprintf(inputName, sizeof inputName, "%d", input);
    baselineFiles = OpenFiles();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(input, 0) != 0 || (size != 0 && pwrite(input, data, size, 0) != static_cast<ssize_t>(size))) {
        std::perror("pcx_fuzz: writing the input");
        std::abort();
    }

    const std::uint64_t blocks = pc::LiveAllocations();
    {
        Palette pal;
        PCXImage img;
        if (img.LoadPCX(inputName, &pal)) Use(img, data, size);
        Check(img.LineBuffer == nullptr, "line buffer left behind");
        // Loaded again over what the first load left, with no palette.
        if (img.LoadPCX(inputName, nullptr)) Use(img, data, size);
        Check(img.LineBuffer == nullptr, "line buffer left behind");
        img.Reset();
        Check(pc::LiveAllocations() == blocks, "pixels left after Reset");
    }
    Check(pc::LiveAllocations() == blocks, "far heap blocks leaked");
    if (++runs % 4096 == 0) Check(OpenFiles() == baselineFiles, "file left open");
    return 0;
}
