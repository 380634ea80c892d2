// Video mode, BIOS text, the retrace wait and the palette fades.
#include "engine/32bit.h"

#include <cstring>

#include "engine/palette.h"
#include "pc/bios.h"
#include "pc/ports.h"
#include "pc/vga.h"

// Fills a register block and raises the BIOS video interrupt 0x10 for the mode, a colour register,
// the cursor and each character. Centred strings go through the plain string call, which works
// cell by cell. A fade blends two palettes step by step and loads each result as a retrace begins,
// holding the caller until the last one.
void SetVideo(std::int16_t mode) {
    pc::REGS r{};
    r.h.ah = 0x00;
    r.h.al = static_cast<std::uint8_t>(mode & 0xFF);
    pc::int86(0x10, &r, &r);
}

void SetPalReg(std::int32_t Index, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue) {
    pc::REGS r{};
    r.x.ax = 0x1010;
    r.x.bx = static_cast<std::uint16_t>(Index & 0xFFFF);
    r.h.dh = Red;
    r.h.ch = Green;
    r.h.cl = Blue;
    pc::int86(0x10, &r, &r);
}

std::uint8_t* VideoAddress() {
    return pc::VideoMemory();
}

void SetCursorPosition(std::int16_t Row, std::int16_t Column) {
    pc::REGS r{};
    r.h.ah = 0x02;
    r.h.bh = 0;
    r.h.dh = static_cast<std::uint8_t>(Row & 0xFF);
    r.h.dl = static_cast<std::uint8_t>(Column & 0xFF);
    pc::int86(0x10, &r, &r);
}

// Draws at the cursor on page 0, so SetCursorPosition must come first; CX is the repeat count.
void DrawChar(std::uint8_t Char, std::int16_t Color) {
    pc::REGS r{};
    r.h.ah = 0x09;
    r.h.al = Char;
    r.h.bh = 0;
    r.h.bl = static_cast<std::uint8_t>(Color & 0xFF);
    r.x.cx = 1;
    pc::int86(0x10, &r, &r);
}

void DrawString(const char* String, std::int16_t Row, std::int16_t Column, std::int16_t Color) {
    // The BIOS write leaves the cursor where it is, so it is set before every character.
    std::int16_t c = Column;
    for (const char* p = String; *p != '\0'; ++p, ++c) {
        SetCursorPosition(Row, c);
        DrawChar(static_cast<std::uint8_t>(*p), Color);
    }
}

void CenterString(const char* String, std::int16_t Row, std::int16_t Color) {
    const auto Len = static_cast<std::int16_t>(std::strlen(String));
    const auto Col = static_cast<std::int16_t>((40 - Len) / 2);
    DrawString(String, Row, Col, Color);
}

// Bit 0x08 of the VGA status port 0x3DA is set during vertical retrace. Without the first loop,
// two quick calls could return in the same retrace and a fade would lose its pace.
void WaitVerticalRetraceStart() {
    // Let a retrace already under way run out, then wait for the next to begin.
    while (pc::inp(0x3DA) & 0x08) {
    }
    while (!(pc::inp(0x3DA) & 0x08)) {
    }
}

// TStep must not be zero. Multiplying before dividing keeps the fraction: from 63 to 0 at step 10
// of 30, the delta is -630 / 30 = -21, giving 42.
void ComputeFadeStep(const Palette* Pal1, const Palette* Pal2, Palette* FPal, std::int32_t TStep, std::int32_t Step) {
    for (int Index = 0; Index < 256; ++Index) {
        const std::int32_t RDelta = (static_cast<std::int32_t>(Pal2->Red[Index]) - Pal1->Red[Index]) * Step / TStep;
        const std::int32_t GDelta = (static_cast<std::int32_t>(Pal2->Green[Index]) - Pal1->Green[Index]) * Step / TStep;
        const std::int32_t BDelta = (static_cast<std::int32_t>(Pal2->Blue[Index]) - Pal1->Blue[Index]) * Step / TStep;
        FPal->Red[Index] = static_cast<std::uint8_t>(Pal1->Red[Index] + RDelta);
        FPal->Green[Index] = static_cast<std::uint8_t>(Pal1->Green[Index] + GDelta);
        FPal->Blue[Index] = static_cast<std::uint8_t>(Pal1->Blue[Index] + BDelta);
    }
}

void FadePaletteBlock(const Palette* Pal1, const Palette* Pal2, std::int16_t MilliSec) {
    Palette InterimPal;
    // 1000 gives 500 * 60 / 1000 = 30 steps; anything below 34 truncates to 0.
    const std::int32_t TotalSteps = (static_cast<std::int32_t>(static_cast<std::int16_t>(MilliSec / 2)) * 60) / 1000;
    if (TotalSteps <= 0) {
        // Too short for a single step: the fade lands on its end at the next retrace.
        WaitVerticalRetraceStart();
        Pal2->SetVGAPalette();
        return;
    }
    // Both ends are included, so 30 steps load 31 palettes, from exactly Pal1 to exactly Pal2.
    for (std::int32_t Step = 0; Step <= TotalSteps; ++Step) {
        ComputeFadeStep(Pal1, Pal2, &InterimPal, TotalSteps, Step);
        WaitVerticalRetraceStart();
        InterimPal.SetVGAPalette();
    }
}
