// Loading 256-colour PCX pictures, one run-length-decoded scan line at a time.
#include "engine/pcximage.h"

#include <cstring>

#include "engine/palette.h"
#include "pc/dos.h"

namespace {

constexpr long kTrailerBytes = 769;  // marker byte 12, then 256 triples
constexpr int kTrailerMarker = 12;
constexpr std::uint32_t kLargestPicture = 65535;  // the pixel block is sized in 16 bits

}  // namespace

PCXImage::PCXImage() : ImageBase(), BytesPerLine(0), LineBuffer(nullptr) {}

PCXImage::~PCXImage() {
    if (LineBuffer != nullptr) {
        pc::farfree(LineBuffer);
        LineBuffer = nullptr;
    }
    if (Image != nullptr) {
        pc::farfree(Image);
        Image = nullptr;
    }
}

// Fills LineBuffer with one scan line. A run never carries over into the next
// line: repeats past the end of this one are dropped.
int PCXImage::DecodePCXLine(std::FILE* Fyl) {
    std::uint16_t Position = 0;
    while (Position < BytesPerLine) {
        const int Code = std::fgetc(Fyl);
        if (Code == EOF) {
            return -1;
        }
        int Count = 1;
        int Color = Code;
        if ((Code & 0xC0) == 0xC0) {
            Count = Code & 0x3F;
            Color = std::fgetc(Fyl);
            if (Color == EOF) {
                return -1;
            }
        }
        for (; Count > 0 && Position < BytesPerLine; --Count) {
            LineBuffer[Position++] = static_cast<std::uint8_t>(Color);
        }
    }
    return 0;
}

char PCXImage::LoadPCX(const char* FileName, Palette* Pal) {
    std::FILE* Fyl = pc::fopen(FileName, "rb");
    if (Fyl == nullptr) {
        return 0;
    }
    PCX_HEADER Header;
    if (std::fread(&Header, 1, sizeof Header, Fyl) < sizeof Header) {
        std::fclose(Fyl);
        return 0;
    }

    Width = static_cast<std::uint16_t>(Header.XMax - Header.XMin + 1);
    Height = static_cast<std::uint16_t>(Header.YMax - Header.YMin + 1);
    BytesPerLine = static_cast<std::uint16_t>(Header.NPlanes * Header.BytesPerLine);

    // A row is copied out of one decoded line, so a line shorter than the
    // picture is wide (an empty one included) cannot serve: refused as if its
    // buffer could not be had, and the old pixels are still held.
    if (BytesPerLine == 0 || Width > BytesPerLine) {
        std::fclose(Fyl);
        return 0;
    }
    LineBuffer = static_cast<std::uint8_t*>(pc::farmalloc(BytesPerLine));
    if (LineBuffer == nullptr) {
        std::fclose(Fyl);
        return 0;
    }

    if (Image != nullptr) {
        pc::farfree(Image);
        Image = nullptr;
    }
    // No 16-bit pixel block holds an empty picture (a maximum one below its
    // minimum wraps to 0) or one of 65536 pixels and more: refused as if the
    // block could not be had, the old picture already gone.
    const std::uint32_t Pixels = static_cast<std::uint32_t>(Width) * Height;
    if (Pixels != 0 && Pixels <= kLargestPicture) {
        Image = static_cast<std::uint8_t*>(pc::farmalloc(Pixels));
    }
    if (Image == nullptr) {
        std::fclose(Fyl);
        pc::farfree(LineBuffer);
        LineBuffer = nullptr;
        return 0;
    }

    for (std::uint32_t Row = 0; Row < Height; ++Row) {
        if (DecodePCXLine(Fyl) == -1) {
            pc::farfree(LineBuffer);
            LineBuffer = nullptr;
            pc::farfree(Image);
            Image = nullptr;
            std::fclose(Fyl);
            return 0;
        }
        // Only the first Width bytes are pixels; the rest is padding or other planes.
        std::memcpy(Image + Row * Width, LineBuffer, Width);
    }
    pc::farfree(LineBuffer);
    LineBuffer = nullptr;

    if (Pal == nullptr) {
        std::fclose(Fyl);
        return 1;
    }

    // The 256-colour trailer is found from the end of the file, wherever the
    // picture data ended. A file too short to hold one takes the 16 colours
    // of its header.
    if (Header.Version == 5 && std::fseek(Fyl, -kTrailerBytes, SEEK_END) == 0 && std::fgetc(Fyl) == kTrailerMarker) {
        std::uint8_t Triples[256][3];
        if (std::fread(Triples, 1, sizeof Triples, Fyl) == sizeof Triples) {
            for (int i = 0; i < 256; ++i) {
                Pal->Red[i] = static_cast<std::uint8_t>(Triples[i][0] / 4);
                Pal->Green[i] = static_cast<std::uint8_t>(Triples[i][1] / 4);
                Pal->Blue[i] = static_cast<std::uint8_t>(Triples[i][2] / 4);
            }
            std::fclose(Fyl);
            return 1;
        }
    }
    std::memset(Pal->Red, 0, sizeof Pal->Red);
    std::memset(Pal->Green, 0, sizeof Pal->Green);
    std::memset(Pal->Blue, 0, sizeof Pal->Blue);
    for (int i = 0; i < 16; ++i) {
        Pal->Red[i] = static_cast<std::uint8_t>(Header.ColorMap[i][0] / 4);
        Pal->Green[i] = static_cast<std::uint8_t>(Header.ColorMap[i][1] / 4);
        Pal->Blue[i] = static_cast<std::uint8_t>(Header.ColorMap[i][2] / 4);
    }
    std::fclose(Fyl);
    return 1;
}

// Back to exactly what a new PCXImage is.
void PCXImage::Reset() {
    if (LineBuffer != nullptr) {
        pc::farfree(LineBuffer);
    }
    if (Image != nullptr) {
        pc::farfree(Image);
    }
    Image = nullptr;
    Width = 0;
    Height = 0;
    OriginX = 0;
    OriginY = 0;
    BytesPerLine = 0;
    LineBuffer = nullptr;
}
