// A copy of the DAC's 256 colours, 6-bit levels in three planes.
#pragma once

#include <cstdint>

class Palette {
public:
    std::uint8_t Red[256];
    std::uint8_t Green[256];
    std::uint8_t Blue[256];

    Palette();
    ~Palette();
    void SetVGAPalette() const;
    void GetVGAPalette();
    char SavePalette(const char* Flnm) const;
    char LoadPalette(const char* Flnm);
    std::int16_t ColorMatch(std::int8_t Rd, std::int8_t Grn, std::int8_t Blu) const;
};
