// Video mode, BIOS text, the retrace wait and the palette fades.
#pragma once

#include <cstdint>

// Declares the calls for video mode, text on a 40-column screen and palette fades. The fades take
// palettes by pointer, so a forward declaration is enough here.
class Palette;

void SetVideo(std::int16_t mode);
void SetPalReg(std::int32_t Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue);
std::uint8_t* VideoAddress();
void SetCursorPosition(std::int16_t Row, std::int16_t Column);
void DrawChar(std::uint8_t Char, std::int16_t Color);
void DrawString(const char* String, std::int16_t Row, std::int16_t Column, std::int16_t Color);
void CenterString(const char* String, std::int16_t Row, std::int16_t Color);
void WaitVerticalRetraceStart();

// Writes only to FPal; waiting and loading are left to FadePaletteBlock.
void ComputeFadeStep(const Palette* Pal1, const Palette* Pal2, Palette* FPal, std::int32_t TStep, std::int32_t Step);
void FadePaletteBlock(const Palette* Pal1, const Palette* Pal2, std::int16_t MilliSec);
