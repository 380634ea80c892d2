// The engine's copy of the DAC, palette files and the nearest-colour search.
#include "engine/palette.h"

#include <cstdio>
#include <cstring>

#include "pc/dos.h"
#include "pc/ports.h"

namespace {

constexpr std::uint16_t kDacReadIndex = 0x3C7;
constexpr std::uint16_t kDacWriteIndex = 0x3C8;
constexpr std::uint16_t kDacData = 0x3C9;

}  // namespace

Palette::Palette() {
    std::memset(Red, 0, sizeof Red);
    std::memset(Green, 0, sizeof Green);
    std::memset(Blue, 0, sizeof Blue);
}

Palette::~Palette() = default;

// No interrupt may fall between the index write and the last level, or a
// handler touching the DAC would shift every colour after it.
void Palette::SetVGAPalette() const {
    pc::disable();
    pc::outp(kDacWriteIndex, 0);
    for (int i = 0; i < 256; ++i) {
        pc::outp(kDacData, Red[i]);
        pc::outp(kDacData, Green[i]);
        pc::outp(kDacData, Blue[i]);
    }
    pc::enable();
}

void Palette::GetVGAPalette() {
    pc::disable();
    pc::outp(kDacReadIndex, 0);
    for (int i = 0; i < 256; ++i) {
        Red[i] = pc::inp(kDacData);
        Green[i] = pc::inp(kDacData);
        Blue[i] = pc::inp(kDacData);
    }
    pc::enable();
}

// Planar file, reds then greens then blues; writes are not checked.
char Palette::SavePalette(const char* Flnm) const {
    std::FILE* Fyl = pc::fopen(Flnm, "wb");
    if (Fyl == nullptr) {
        return 0;
    }
    std::fwrite(Red, 1, sizeof Red, Fyl);
    std::fwrite(Green, 1, sizeof Green, Fyl);
    std::fwrite(Blue, 1, sizeof Blue, Fyl);
    std::fclose(Fyl);
    return 1;
}

// A short file fills what it has; the levels past its end keep their values.
char Palette::LoadPalette(const char* Flnm) {
    std::FILE* Fyl = pc::fopen(Flnm, "rb");
    if (Fyl == nullptr) {
        return 0;
    }
    std::uint8_t* Planes[3] = {Red, Green, Blue};
    for (std::uint8_t* Plane : Planes) {
        // Byte by byte, so that nothing past the end of the file is stored.
        for (int i = 0; i < 256; ++i) {
            const int Byte = std::fgetc(Fyl);
            if (Byte == EOF) {
                break;
            }
            Plane[i] = static_cast<std::uint8_t>(Byte);
        }
    }
    std::fclose(Fyl);
    return 1;
}

std::int16_t Palette::ColorMatch(std::int8_t Rd, std::int8_t Grn, std::int8_t Blu) const {
    // Squared distance in 16-bit signed arithmetic, as the search has always
    // done; exact for 6-bit levels.
    auto Distance = [&](int i) {
        const int Dr = Rd - Red[i];
        const int Dg = Grn - Green[i];
        const int Db = Blu - Blue[i];
        return static_cast<float>(static_cast<std::int16_t>(Dr * Dr + Dg * Dg + Db * Db));
    };
    float MinDist = Distance(0);
    std::int16_t Index = 0;
    for (int i = 1; i < 256; ++i) {
        const float TDist = Distance(i);
        // Strictly less: ties go to the lowest entry.
        if (TDist < MinDist) {
            MinDist = TDist;
            Index = static_cast<std::int16_t>(i);
        }
    }
    return Index;
}
