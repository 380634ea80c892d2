// soruk_artgen DIR: paints every picture of the game and writes it as a PCX
// file into DIR.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/artgen/art.h"
#include "tools/pcxwrite.h"

namespace {

// Takes the file name without its extension and the palette that the canvas indices refer to. A
// failure is reported here, so callers only need the bool to stop.
bool Write(const std::filesystem::path& dir, const std::string& name, const art::Canvas& c, const art::Palette& pal) {
    const std::string path = (dir / (name + ".PCX")).string();
    if (!tools::WritePcx(path, c.Width(), c.Height(), c.Pixels(), art::ToFileLevels(pal))) {
        std::fprintf(stderr, "soruk_artgen: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soruk_artgen DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    // A directory that already exists leaves ec clear, so a second run into the same DIR carries
    // on.
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "soruk_artgen: cannot make %s: %s\n", argv[1], ec.message().c_str());
        return 1;
    }

    const art::Palette game = art::GamePalette();
    const art::Palette screens = art::ScreenPalette();
    art::Palette frogPalette;
    // Frog fills frogPalette as it paints, so this call has to come before the FROG file is
    // written. The other sprites share the game palette.
    const art::Canvas frog = art::Frog(&frogPalette);

    // The && chain stops at the first picture that fails, and ok then keeps both loops below from
    // starting.
    bool ok = Write(dir, "BOW_1", art::Bow(false), game) && Write(dir, "BOW_2", art::Bow(true), game) &&
              Write(dir, "TARGET", art::Target(), game) && Write(dir, "POSTARG", art::BonusTarget(), game) &&
              Write(dir, "NEGTARG", art::PenaltyTarget(), game) && Write(dir, "FROG", frog, frogPalette) &&
              Write(dir, "ARROW", art::Arrow(), game) && Write(dir, "STATUS", art::StatusBar(), game) &&
              Write(dir, "EXPLODE", art::Explosion(), game) && Write(dir, "INTRO", art::Intro(), screens);
    for (int d = 0; ok && d <= 9; ++d) ok = Write(dir, std::string(1, static_cast<char>('0' + d)), art::Digit(d), game);
    for (int n = 1; ok && n <= 4; ++n) ok = Write(dir, "BRIEF" + std::to_string(n), art::Briefing(n), screens);
    // 1 means a directory or file could not be written, 2 a wrong argument count.
    return ok ? 0 : 1;
}
