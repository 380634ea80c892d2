// The VGA: mode, video memory, the DAC and its ports, and the video BIOS.
#include "pc/vga.h"

#include <array>
#include <cstring>

#include "pc/bios.h"
#include "pc/font.h"
#include "pc/internal.h"
#include "pc/state.h"

namespace pc {
namespace {

std::uint8_t vram[kVideoBytes];
std::uint8_t dac[host::kDacBytes];
int mode = 0x03;
int cursorRow = 0;
int cursorColumn = 0;

// DAC port state: the entry and the component (0 red, 1 green, 2 blue) next.
int dacIndex = 0;
int dacComponent = 0;

constexpr int kTextColumns = 40;
constexpr int kTextRows = 25;

// The standard palette of mode 13h: 16 EGA colours, a 16-step grey ramp,
// nine 24-hue rings (three intensities, three saturations each), 8 black.
constexpr std::array<std::uint8_t, host::kDacBytes> MakeDefaultPalette() {
    std::array<std::uint8_t, host::kDacBytes> p{};
    constexpr std::uint8_t ega[16][3] = {
        {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    constexpr std::uint8_t grey[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    // Five levels from the ring's floor to its peak, per intensity and saturation.
    constexpr std::uint8_t steps[9][5] = {{0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
                                          {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                          {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16}};
    // The ring blue, magenta, red, yellow, green, cyan as indices into steps.
    constexpr std::uint8_t ring[24][3] = {{0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
                                          {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
                                          {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
                                          {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>(i * 3 + c)] = ega[i][c];
    for (int i = 0; i < 16; ++i)
        for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>((16 + i) * 3 + c)] = grey[i];
    for (int g = 0; g < 9; ++g)
        for (int h = 0; h < 24; ++h)
            for (int c = 0; c < 3; ++c) p[static_cast<std::size_t>((32 + g * 24 + h) * 3 + c)] = steps[g][ring[h][c]];
    return p;
}
constexpr std::array<std::uint8_t, host::kDacBytes> kDefaultPalette = MakeDefaultPalette();

void SetMode(int newMode) {
    mode = newMode;
    cursorRow = cursorColumn = 0;
    if (newMode == 0x13) {
        std::memset(vram, 0, sizeof vram);
        std::memcpy(dac, kDefaultPalette.data(), sizeof dac);
    }
    if (host::Host* h = detail::AttachedHost()) h->Mode(newMode);
}

// Write character and attribute at the cursor: glyph in the colour, the rest
// of the cell in colour 0; the cursor stays. Cells off the grid are not drawn.
void WriteCharacter(std::uint8_t ch, std::uint8_t colour, int copies) {
    if (mode != 0x13) return;
    for (int n = 0; n < copies; ++n) {
        const int column = cursorColumn + n;
        if (cursorRow < 0 || cursorRow >= kTextRows || column < 0 || column >= kTextColumns) continue;
        for (int y = 0; y < 8; ++y) {
            const std::uint8_t bits = Font8x8[ch][y];
            std::uint8_t* row = vram + (cursorRow * 8 + y) * kScreenWidth + column * 8;
            for (int x = 0; x < 8; ++x) row[x] = (bits & (0x80 >> x)) ? colour : 0;
        }
    }
}

}  // namespace

std::uint8_t* VideoMemory() {
    return vram;
}
const std::uint8_t* Dac() {
    return dac;
}
int VideoMode() {
    return mode;
}
const std::uint8_t* DefaultPalette() {
    return kDefaultPalette.data();
}
int CursorRow() {
    return cursorRow;
}
int CursorColumn() {
    return cursorColumn;
}

void int86(int intno, REGS* in, REGS* out) {
    REGS r = *in;
    if (intno == 0x10) {
        switch (r.h.ah) {
            case 0x00:
                SetMode(r.h.al);
                break;
            case 0x02:
                cursorRow = r.h.dh;
                cursorColumn = r.h.dl;
                break;
            case 0x09:
                WriteCharacter(r.h.al, r.h.bl, r.x.cx);
                break;
            case 0x10:
                if (r.h.al == 0x10) {
                    const int index = r.x.bx & 0xFF;
                    dac[index * 3 + 0] = r.h.dh & 63;
                    dac[index * 3 + 1] = r.h.ch & 63;
                    dac[index * 3 + 2] = r.h.cl & 63;
                }
                break;
            default:
                break;
        }
    }
    if (out != nullptr) *out = r;
}

namespace detail {

void ResetVga() {
    mode = 0x03;
    cursorRow = cursorColumn = 0;
    dacIndex = dacComponent = 0;
    std::memset(vram, 0, sizeof vram);
    std::memcpy(dac, kDefaultPalette.data(), sizeof dac);
}

void VgaState(Archive& a) {
    a(vram)(dac)(mode)(cursorRow)(cursorColumn)(dacIndex)(dacComponent);
}

host::Screen CurrentScreen() {
    return host::Screen{vram, dac, mode};
}

void DacWriteIndex(std::uint8_t index) {
    dacIndex = index;
    dacComponent = 0;
}
void DacReadIndex(std::uint8_t index) {
    dacIndex = index;
    dacComponent = 0;
}
void DacWrite(std::uint8_t level) {
    dac[dacIndex * 3 + dacComponent] = level & 63;
    if (++dacComponent == 3) {
        dacComponent = 0;
        dacIndex = (dacIndex + 1) & 0xFF;
    }
}
std::uint8_t DacRead() {
    const std::uint8_t level = dac[dacIndex * 3 + dacComponent];
    if (++dacComponent == 3) {
        dacComponent = 0;
        dacIndex = (dacIndex + 1) & 0xFF;
    }
    return level;
}

}  // namespace detail
}  // namespace pc
