// A plain 256-colour PCX writer: one 8-bit plane, run-length encoded, the
// palette in the version-5 trailer.
#include "tools/pcxwrite.h"

#include <cstddef>
#include <fstream>

namespace tools {
namespace {

void Put16(std::vector<std::uint8_t>& out, std::size_t at, unsigned value) {
    out[at] = static_cast<std::uint8_t>(value & 0xFFu);
    out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFFu);
}

// One scan line: runs of up to 63, and any byte that looks like a count
// (C0h and above) goes out as a run of one so a reader cannot mistake it.
void EncodeLine(std::vector<std::uint8_t>& out, const std::uint8_t* line, std::size_t length) {
    std::size_t i = 0;
    while (i < length) {
        const std::uint8_t value = line[i];
        std::size_t run = 1;
        while (i + run < length && run < 63 && line[i + run] == value) ++run;
        if (run > 1 || value >= 0xC0) {
            out.push_back(static_cast<std::uint8_t>(0xC0u | run));
        }
        out.push_back(value);
        i += run;
    }
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(int width, int height, const std::vector<std::uint8_t>& pixels,
                                    const std::vector<std::uint8_t>& palette) {
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535) return {};
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    if (pixels.size() < w * h) return {};
    // The format asks for an even line length; odd widths get one pad byte.
    const std::size_t bytesPerLine = w + (w & 1u);

    std::vector<std::uint8_t> out(128, 0);
    out[0] = 10;  // ZSoft
    out[1] = 5;   // version with the 256-colour trailer
    out[2] = 1;   // run-length encoding
    out[3] = 8;   // bits per pixel per plane
    Put16(out, 4, 0);
    Put16(out, 6, 0);
    Put16(out, 8, static_cast<unsigned>(width - 1));
    Put16(out, 10, static_cast<unsigned>(height - 1));
    Put16(out, 12, 72);
    Put16(out, 14, 72);
    // Readers that ignore the trailer still find the first sixteen colours.
    for (std::size_t i = 0; i < 48; ++i) out[16 + i] = i < palette.size() ? palette[i] : 0;
    out[65] = 1;  // one plane
    Put16(out, 66, static_cast<unsigned>(bytesPerLine));
    Put16(out, 68, 1);  // colour picture
    Put16(out, 70, static_cast<unsigned>(width));
    Put16(out, 72, static_cast<unsigned>(height));

    std::vector<std::uint8_t> line(bytesPerLine, 0);
    for (std::size_t y = 0; y < h; ++y) {
        for (std::size_t x = 0; x < w; ++x) line[x] = pixels[y * w + x];
        EncodeLine(out, line.data(), line.size());
    }

    out.push_back(12);
    for (std::size_t i = 0; i < 768; ++i) out.push_back(i < palette.size() ? palette[i] : 0);
    return out;
}

bool WritePcx(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels,
              const std::vector<std::uint8_t>& palette) {
    const std::vector<std::uint8_t> bytes = EncodePcx(width, height, pixels, palette);
    if (bytes.empty()) return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return static_cast<bool>(file);
}

}  // namespace tools
