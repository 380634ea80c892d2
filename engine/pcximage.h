// A picture loaded from a 256-colour PCX file.
#pragma once

#include <cstdint>
#include <cstdio>

#include "engine/imgbase.h"

class Palette;

#pragma pack(push, 1)
struct PCX_HEADER {
    std::uint8_t Manufacturer;
    std::uint8_t Version;
    std::uint8_t Encoding;
    std::uint8_t BitsPerPixel;
    // Both corners are inclusive, so the width is XMax - XMin + 1: 100 to 103 makes 4.
    std::uint16_t XMin;
    std::uint16_t YMin;
    std::uint16_t XMax;
    std::uint16_t YMax;
    std::uint16_t HDpi;
    std::uint16_t VDpi;
    std::uint8_t ColorMap[16][3];
    std::uint8_t Reserved;
    std::uint8_t NPlanes;
    std::uint16_t BytesPerLine;
    std::uint16_t PaletteInfo;
    std::uint16_t HScreenSize;
    std::uint16_t VScreenSize;
    std::uint8_t Pad[54];
};
#pragma pack(pop)
static_assert(sizeof(PCX_HEADER) == 128);

class PCXImage : public ImageBase {
public:
    // Length of one decoded line over all planes: three planes of 4 bytes make 12.
    std::uint16_t BytesPerLine;
    // Null again once LoadPCX returns, whether it succeeded or not.
    std::uint8_t* LineBuffer;

    int DecodePCXLine(std::FILE* Fyl);
    PCXImage();
    ~PCXImage();
    // Returns 1 or 0; a late failure may already have released the old pixels.
    char LoadPCX(const char* FileName, Palette* Pal);
    void Reset();
};
