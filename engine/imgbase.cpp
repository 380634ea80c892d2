// Blits of a raw picture into a 320-wide frame buffer, and palette remapping.
#include "engine/imgbase.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/palette.h"
#include "pc/dos.h"

namespace {

constexpr std::int64_t kBufferWidth = 320;
constexpr std::int64_t kBufferBytes = 64000;

// The buffer index of a row's first pixel, formed linearly in 32 bits as the
// blits always have: a picture hanging over a side wraps onto the next row.
std::int32_t RowStart(const Point2D& Pos, std::uint16_t y, std::int16_t OriginX, std::int16_t OriginY) {
    const std::uint32_t Row = static_cast<std::uint32_t>(Pos.Y) + y + static_cast<std::uint32_t>(OriginY);
    const std::uint32_t Index = Row * static_cast<std::uint32_t>(kBufferWidth) + static_cast<std::uint32_t>(Pos.X) +
                                static_cast<std::uint32_t>(OriginX);
    return static_cast<std::int32_t>(Index);
}

// Columns [First, Last) of a row that starts at Index and lie inside the buffer.
// The blits never clip to the screen; they only never write outside the buffer.
void InsideBuffer(std::int32_t Index, std::uint16_t Width, std::uint32_t& First, std::uint32_t& Last) {
    const std::int64_t Lo = std::max<std::int64_t>(0, -static_cast<std::int64_t>(Index));
    const std::int64_t Hi = std::min<std::int64_t>(Width, kBufferBytes - Index);
    First = static_cast<std::uint32_t>(std::min<std::int64_t>(Lo, Width));
    Last = static_cast<std::uint32_t>(std::max<std::int64_t>(Hi, First));
}

// Whether every row's index stays inside the buffer; rows then lie 320 apart
// without any wrap of the 32-bit index.
bool WhollyInside(const Point2D& Pos, std::uint16_t Width, std::uint16_t Height, std::int16_t OriginX,
                  std::int16_t OriginY) {
    if (Height == 0) return false;
    const std::int64_t First = RowStart(Pos, 0, OriginX, OriginY);
    return First >= 0 && First + (Height - 1) * kBufferWidth + Width <= kBufferBytes;
}

}  // namespace

ImageBase::ImageBase() : Image(nullptr), Width(0), Height(0), OriginX(0), OriginY(0) {}

ImageBase::~ImageBase() {
    if (Image != nullptr) {
        pc::farfree(Image);
        Image = nullptr;
    }
}

namespace {

// Walks the picture's rows into the buffer and hands each one to Row(target,
// source, count), clipped to the buffer where it must be.
template <typename RowOp>
void WalkRows(const std::uint8_t* Source, std::uint16_t Width, std::uint16_t Height, std::int16_t OriginX,
              std::int16_t OriginY, const Point2D& Pos, std::uint8_t* Bufr, RowOp Row) {
    // Locals: the buffer's bytes could otherwise alias the sizes, which stops vectorising.
    const std::uint32_t W = Width;
    const std::uint32_t H = Height;
    if (WhollyInside(Pos, Width, Height, OriginX, OriginY)) {
        // The common case, every row inside the buffer: no row needs its bounds.
        std::uint8_t* Target = Bufr + RowStart(Pos, 0, OriginX, OriginY);
        for (std::uint32_t y = 0; y < H; ++y, Source += W, Target += kBufferWidth) Row(Target, Source, W);
        return;
    }
    for (std::uint32_t y = 0; y < H; ++y, Source += W) {
        const std::int32_t Index = RowStart(Pos, static_cast<std::uint16_t>(y), OriginX, OriginY);
        std::uint32_t First = 0;
        std::uint32_t Last = 0;
        InsideBuffer(Index, Width, First, Last);
        if (Last > First) Row(Bufr + (static_cast<std::int64_t>(Index) + First), Source + First, Last - First);
    }
}

}  // namespace

// Colour 0 is transparent.
void ImageBase::Display(Point2D Pos, std::uint8_t* Bufr) const {
    // A failed load can leave sizes without pixels; such an image draws nothing.
    if (Image == nullptr) {
        return;
    }
    WalkRows(Image, Width, Height, OriginX, OriginY, Pos, Bufr,
             [](std::uint8_t* Target, const std::uint8_t* From, std::uint32_t Count) {
                 // Written as a blend so that the row loop vectorises; a
                 // transparent pixel stores back the byte that was there.
                 for (std::uint32_t x = 0; x < Count; ++x) {
                     const std::uint8_t Pixel = From[x];
                     Target[x] = Pixel != 0 ? Pixel : Target[x];
                 }
             });
}

void ImageBase::DisplayOpaque(Point2D Pos, std::uint8_t* Bufr) const {
    if (Image == nullptr) {
        return;
    }
    WalkRows(
        Image, Width, Height, OriginX, OriginY, Pos, Bufr,
        [](std::uint8_t* Target, const std::uint8_t* From, std::uint32_t Count) { std::memcpy(Target, From, Count); });
}

// One nearest-colour search per palette entry, then one lookup per pixel.
void ImageBase::Transform(const Palette* CurPal, const Palette* Pal) {
    PC_ASSERT(CurPal != NULL, "..\\ENGINE\\IMGBASE", 75);
    PC_ASSERT(Pal != NULL, "..\\ENGINE\\IMGBASE", 76);
    if (Image == nullptr) {
        return;
    }
    std::int16_t TrAr[256];
    for (int i = 0; i < 256; ++i) {
        TrAr[i] = Pal->ColorMatch(static_cast<std::int8_t>(CurPal->Red[i]), static_cast<std::int8_t>(CurPal->Green[i]),
                                  static_cast<std::int8_t>(CurPal->Blue[i]));
    }
    const std::uint32_t Pixels = static_cast<std::uint32_t>(Width) * Height;
    for (std::uint32_t k = 0; k < Pixels; ++k) {
        const std::uint8_t TempChar = Image[k];
        Image[k] = static_cast<std::uint8_t>(TrAr[TempChar]);
    }
}
