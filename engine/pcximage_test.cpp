// PCX loading: the run-length decoder, the palette rules, and every way a
// file can fail, hostile headers included.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/palette.h"
#include "engine/pcximage.h"
#include "pc/dos.h"
#include "tests/support/engine_files.h"
#include "tools/pcxwrite.h"

namespace {

using soruk_test::Bytes;
using soruk_test::Header;
using soruk_test::PcxFile;
using soruk_test::PcxPicture;
using soruk_test::WriteBytes;

Bytes Pixels(const PCXImage& img) {
    if (img.Image == nullptr) return {};
    return Bytes(img.Image, img.Image + static_cast<std::size_t>(img.Width) * img.Height);
}

Bytes Trailer(int (*level)(int entry, int component)) {
    Bytes t(768);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) t[3 * i + c] = static_cast<std::uint8_t>(level(i, c));
    return t;
}

Palette Marked() {
    Palette p;
    std::memset(p.Red, 33, 256);
    std::memset(p.Green, 34, 256);
    std::memset(p.Blue, 35, 256);
    return p;
}

bool SamePalette(const Palette& a, const Palette& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

class Pcx : public soruk_test::InScratchDir {
protected:
    void SetUp() override {
        InScratchDir::SetUp();
        files_ = soruk_test::OpenFiles();
        blocks_ = pc::LiveAllocations();
    }
    void TearDown() override {
        pc::FailAllocation(0);
        InScratchDir::TearDown();
    }
    // Every path closes its file; what is left allocated is the pixels alone.
    void ExpectNothingLeftBehind(const PCXImage& img) {
        EXPECT_EQ(soruk_test::OpenFiles(), files_);
        EXPECT_EQ(img.LineBuffer, nullptr);
        EXPECT_EQ(pc::LiveAllocations(), blocks_ + (img.Image != nullptr ? 1 : 0));
    }
    int files_ = 0;
    std::uint64_t blocks_ = 0;
};

struct DecodeCase {
    const char* name;
    int width, height, bytesPerLine;
    Bytes data;
    Bytes pixels;
};

TEST_F(Pcx, RunLengthCodes) {
    const DecodeCase cases[] = {
        {"C3h 07h is three sevens", 3, 1, 3, {0xC3, 0x07}, {7, 7, 7}},
        {"07h alone is one seven", 3, 1, 3, {0x07, 0x08, 0x09}, {7, 8, 9}},
        {"C1h C5h is one C5h", 3, 1, 3, {0xC1, 0xC5, 0x01, 0x02}, {0xC5, 1, 2}},
        {"C0h eats the next byte and stores nothing", 3, 1, 3, {0xC0, 0x55, 0x01, 0x02, 0x03}, {1, 2, 3}},
        {"3Fh and below are literals", 4, 1, 4, {0x00, 0x3F, 0x80, 0xBF}, {0, 0x3F, 0x80, 0xBF}},
        {"the longest run is 63", 63, 1, 63, {0xFF, 0x2A}, Bytes(63, 0x2A)},
        // A run is cut at the end of its line; the next line starts afresh.
        {"run cut at the end of the line", 3, 2, 3, {0x01, 0xC5, 0x02, 0x04, 0x05, 0x06}, {1, 2, 2, 4, 5, 6}},
        {"runs across lines in one file", 2, 3, 2, {0xC2, 0x09, 0xC2, 0x0A, 0xC2, 0x0B}, {9, 9, 10, 10, 11, 11}},
        // Width 319 out of a 320-byte line: the 320th byte of each line is dropped.
        {"319 of 320", 319, 2, 320,
         [] {
             Bytes d;
             for (int row = 0; row < 2; ++row) {
                 for (int x = 0; x < 319; ++x) d.push_back(static_cast<std::uint8_t>((x + row) % 64));
                 d.push_back(0x3E);  // the dropped byte
             }
             return d;
         }(),
         [] {
             Bytes p;
             for (int row = 0; row < 2; ++row)
                 for (int x = 0; x < 319; ++x) p.push_back(static_cast<std::uint8_t>((x + row) % 64));
             return p;
         }()},
        {"XMin = XMax and YMin = YMax is 1 x 1", 1, 1, 2, {0x05, 0x06}, {5}},
    };
    for (const DecodeCase& c : cases) {
        WriteBytes("CASE.PCX", PcxFile(Header(c.width, c.height, c.bytesPerLine), c.data));
        PCXImage img;
        ASSERT_EQ(img.LoadPCX("CASE.PCX", nullptr), 1) << c.name;
        EXPECT_EQ(img.Width, c.width) << c.name;
        EXPECT_EQ(img.Height, c.height) << c.name;
        EXPECT_EQ(img.BytesPerLine, c.bytesPerLine) << c.name;
        EXPECT_EQ(Pixels(img), c.pixels) << c.name;
        ExpectNothingLeftBehind(img);
    }
}

TEST_F(Pcx, SizesComeFromTheCornersAndPlanes) {
    PCX_HEADER h = Header(1, 1, 4, 5, 3);  // three planes of four bytes: lines of 12
    h.XMin = 100;
    h.XMax = 103;
    h.YMin = 7;
    h.YMax = 8;
    Bytes data;
    for (int i = 0; i < 24; ++i) data.push_back(static_cast<std::uint8_t>(i));
    WriteBytes("PLANES.PCX", PcxFile(h, data));
    PCXImage img;
    img.OriginX = -3;
    img.OriginY = 4;
    ASSERT_EQ(img.LoadPCX("PLANES.PCX", nullptr), 1);
    EXPECT_EQ(img.Width, 4);
    EXPECT_EQ(img.Height, 2);
    EXPECT_EQ(img.BytesPerLine, 12);
    EXPECT_EQ(Pixels(img), (Bytes{0, 1, 2, 3, 12, 13, 14, 15}));
    // The origin belongs to the caller.
    EXPECT_EQ(img.OriginX, -3);
    EXPECT_EQ(img.OriginY, 4);
}

struct PaletteCase {
    const char* name;
    int version;
    bool trailer;
    int marker;
    bool truncated;  // the file too short to hold a trailer at all
    bool fromTrailer;
};

TEST_F(Pcx, PaletteRules) {
    const Bytes trailer = Trailer([](int i, int c) { return (i * 3 + c * 85) % 256; });
    const PaletteCase cases[] = {
        {"version 5 with the marker", 5, true, 12, false, true},
        {"version 5, wrong marker", 5, true, 13, false, false},
        {"version 5, no trailer", 5, false, 0, false, false},
        {"version 3 with a trailer", 3, true, 12, false, false},
        {"version 5 shorter than a trailer", 5, false, 0, true, false},
    };
    for (const PaletteCase& c : cases) {
        PCX_HEADER h = Header(2, 2, 2, c.version);
        for (int i = 0; i < 16; ++i)
            for (int k = 0; k < 3; ++k) h.ColorMap[i][k] = static_cast<std::uint8_t>(255 - i * 16 - k);
        // Without a trailer the file is still long enough to seek 769 back,
        // except in the truncated case, whose last byte is a 12 that a failed
        // seek must not read as a marker.
        Bytes data = {1, 2, 3, 4};
        if (!c.trailer && !c.truncated) {
            Bytes padding(900, 0);
            data.insert(data.end(), padding.begin(), padding.end());
        }
        if (c.truncated) data.push_back(12);
        WriteBytes("PAL.PCX", PcxFile(h, data, c.trailer ? trailer : Bytes{}, c.marker));
        Palette pal = Marked();
        PCXImage img;
        ASSERT_EQ(img.LoadPCX("PAL.PCX", &pal), 1) << c.name;
        EXPECT_EQ(Pixels(img), (Bytes{1, 2, 3, 4})) << c.name;
        for (int i = 0; i < 256; ++i) {
            int r = 0, g = 0, b = 0;
            if (c.fromTrailer) {
                r = trailer[3 * i] / 4, g = trailer[3 * i + 1] / 4, b = trailer[3 * i + 2] / 4;
            } else if (i < 16) {
                r = h.ColorMap[i][0] / 4, g = h.ColorMap[i][1] / 4, b = h.ColorMap[i][2] / 4;
            }
            ASSERT_EQ(pal.Red[i], r) << c.name << " entry " << i;
            ASSERT_EQ(pal.Green[i], g) << c.name << " entry " << i;
            ASSERT_EQ(pal.Blue[i], b) << c.name << " entry " << i;
        }
        ExpectNothingLeftBehind(img);
    }
}

TEST_F(Pcx, TrailerWithoutVersionFiveMarkerIsBlackAboveSixteen) {
    // Wrong-marker trailer whose 16 header colours were left zero: all black.
    WriteBytes("P.PCX", PcxFile(Header(1, 1, 1, 5), {9}, Bytes(768, 200), 0));
    Palette pal = Marked();
    PCXImage img;
    ASSERT_EQ(img.LoadPCX("P.PCX", &pal), 1);
    EXPECT_TRUE(SamePalette(pal, Palette()));
}

TEST_F(Pcx, NullPaletteSkipsTheTrailer) {
    WriteBytes("P.PCX", PcxFile(Header(1, 1, 1, 5), {9}, Bytes(768, 200)));
    PCXImage img;
    ASSERT_EQ(img.LoadPCX("P.PCX", nullptr), 1);
    EXPECT_EQ(Pixels(img), Bytes{9});
}

TEST_F(Pcx, LevelsAreDividedByFour) {
    const Bytes trailer = Trailer([](int i, int) { return i; });
    WriteBytes("P.PCX", PcxFile(Header(1, 1, 1, 5), {0}, trailer));
    Palette pal;
    PCXImage img;
    ASSERT_EQ(img.LoadPCX("P.PCX", &pal), 1);
    EXPECT_EQ(pal.Red[3], 0);
    EXPECT_EQ(pal.Red[4], 1);
    EXPECT_EQ(pal.Green[251], 62);
    for (int i = 252; i < 256; ++i) EXPECT_EQ(pal.Blue[i], 63);
}

// A picture held before a failed load, to see what of it survives.
class PcxFailure : public Pcx {
protected:
    void SetUp() override {
        Pcx::SetUp();
        WriteBytes("OLD.PCX", PcxPicture(4, 3, Bytes(12, 6)));
        ASSERT_EQ(img_.LoadPCX("OLD.PCX", nullptr), 1);
        img_.OriginX = -2;
        oldImage_ = img_.Image;
        // A new picture of 5 x 2, two planes of 3 bytes.
        Bytes data(12, 1);
        WriteBytes("NEW.PCX", PcxFile(Header(5, 2, 3, 5, 2), data, Bytes(768, 100)));
    }
    void ExpectUnchanged() {
        EXPECT_EQ(img_.Image, oldImage_);
        EXPECT_EQ(img_.Width, 4);
        EXPECT_EQ(img_.Height, 3);
        EXPECT_EQ(Pixels(img_), Bytes(12, 6));
    }
    PCXImage img_;
    std::uint8_t* oldImage_ = nullptr;
};

TEST_F(PcxFailure, MissingFileChangesNothing) {
    Palette pal = Marked();
    EXPECT_EQ(img_.LoadPCX("NOSUCH.PCX", &pal), 0);
    ExpectUnchanged();
    EXPECT_TRUE(SamePalette(pal, Marked()));
    ExpectNothingLeftBehind(img_);
}

TEST_F(PcxFailure, ShortHeaderChangesNothing) {
    for (std::size_t size : {0, 1, 100, 127}) {
        Bytes file = PcxFile(Header(5, 2, 5), Bytes(10, 1));
        file.resize(size);
        WriteBytes("SHORT.PCX", file);
        Palette pal = Marked();
        EXPECT_EQ(img_.LoadPCX("SHORT.PCX", &pal), 0) << size;
        ExpectUnchanged();
        EXPECT_TRUE(SamePalette(pal, Marked()));
        ExpectNothingLeftBehind(img_);
    }
}

TEST_F(PcxFailure, NoLineBufferKeepsTheOldPixelsUnderTheNewSizes) {
    Palette pal = Marked();
    pc::FailAllocation(1);
    EXPECT_EQ(img_.LoadPCX("NEW.PCX", &pal), 0);
    EXPECT_EQ(img_.Image, oldImage_);
    EXPECT_EQ(img_.Width, 5);
    EXPECT_EQ(img_.Height, 2);
    EXPECT_EQ(img_.BytesPerLine, 6);
    EXPECT_TRUE(SamePalette(pal, Marked()));
    ExpectNothingLeftBehind(img_);
}

TEST_F(PcxFailure, NoPixelBlockLeavesTheImageEmpty) {
    Palette pal = Marked();
    pc::FailAllocation(2);
    EXPECT_EQ(img_.LoadPCX("NEW.PCX", &pal), 0);
    EXPECT_EQ(img_.Image, nullptr);
    EXPECT_TRUE(SamePalette(pal, Marked()));
    ExpectNothingLeftBehind(img_);
}

TEST_F(PcxFailure, FileEndingInsideThePicture) {
    // Cut in every place: inside the first line, between lines, between a run's
    // count and its colour, before the last byte.
    const Bytes whole = PcxFile(Header(4, 3, 4), {1, 2, 3, 4, 0xC4, 9, 5, 6, 7, 0xC1, 0xC8});
    for (std::size_t size = 128; size < whole.size(); ++size) {
        PCXImage img;
        ASSERT_EQ(img.LoadPCX("OLD.PCX", nullptr), 1);
        WriteBytes("CUT.PCX", Bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        Palette pal = Marked();
        EXPECT_EQ(img.LoadPCX("CUT.PCX", &pal), 0) << size;
        EXPECT_EQ(img.Image, nullptr) << size;
        EXPECT_EQ(img.LineBuffer, nullptr) << size;
        EXPECT_TRUE(SamePalette(pal, Marked())) << size;
    }
    WriteBytes("CUT.PCX", whole);
    EXPECT_EQ(img_.LoadPCX("CUT.PCX", nullptr), 1);
    EXPECT_EQ(Pixels(img_), (Bytes{1, 2, 3, 4, 9, 9, 9, 9, 5, 6, 7, 0xC8}));
    ExpectNothingLeftBehind(img_);
}

struct HostileCase {
    const char* name;
    PCX_HEADER header;
    bool pixelsReleased;  // refused where the pixel block would be made
};

PCX_HEADER WithCorners(int xMin, int xMax, int yMin, int yMax, int bytesPerLine, int planes = 1) {
    PCX_HEADER h = Header(1, 1, bytesPerLine, 5, planes);
    h.XMin = static_cast<std::uint16_t>(xMin);
    h.XMax = static_cast<std::uint16_t>(xMax);
    h.YMin = static_cast<std::uint16_t>(yMin);
    h.YMax = static_cast<std::uint16_t>(yMax);
    return h;
}

// Headers whose sizes no 16-bit pixel block or no decoded line can serve are
// refused with 0 and without a memory fault. A line too short for a row is
// refused where the line buffer is made (the old pixels still held); a picture
// of no pixels or of 65536 and more where the pixel block is made (the old
// picture gone).
TEST_F(PcxFailure, HostileHeadersAreRefused) {
    const HostileCase cases[] = {
        {"256 x 256 is 65536 pixels", WithCorners(0, 255, 0, 255, 256), true},
        {"1000 x 1000", WithCorners(0, 999, 0, 999, 1000), true},
        {"width 0: XMax one below XMin", WithCorners(10, 9, 0, 3, 4), true},
        {"height 0: YMax one below YMin", WithCorners(0, 3, 5, 4, 4), true},
        {"width 0 and no line", WithCorners(1, 0, 0, 3, 0), false},
        {"wider than its line", WithCorners(0, 9, 0, 1, 9), false},
        {"no bytes per line", WithCorners(0, 3, 0, 1, 0), false},
        {"no planes", WithCorners(0, 3, 0, 1, 4, 0), false},
        {"planes times bytes wraps to 0", WithCorners(0, 3, 0, 1, 32768, 2), false},
        {"planes times bytes wraps below the width", WithCorners(0, 99, 0, 1, 32800, 2), false},
    };
    for (const HostileCase& c : cases) {
        PCXImage img;
        ASSERT_EQ(img.LoadPCX("OLD.PCX", nullptr), 1);
        std::uint8_t* const old = img.Image;
        WriteBytes("BAD.PCX", PcxFile(c.header, Bytes(2000, 0xC1), Bytes(768, 1)));
        Palette pal = Marked();
        const std::uint64_t before = pc::LiveAllocations();
        EXPECT_EQ(img.LoadPCX("BAD.PCX", &pal), 0) << c.name;
        EXPECT_EQ(img.Image, c.pixelsReleased ? nullptr : old) << c.name;
        EXPECT_EQ(img.LineBuffer, nullptr) << c.name;
        EXPECT_EQ(pc::LiveAllocations(), before - (c.pixelsReleased ? 1 : 0)) << c.name;
        EXPECT_TRUE(SamePalette(pal, Marked())) << c.name;
        EXPECT_EQ(soruk_test::OpenFiles(), files_) << c.name;
    }
}

TEST_F(PcxFailure, ResetMakesTheImageNew) {
    img_.OriginY = 9;
    img_.Reset();
    EXPECT_EQ(img_.Image, nullptr);
    EXPECT_EQ(img_.Width, 0);
    EXPECT_EQ(img_.Height, 0);
    EXPECT_EQ(img_.OriginX, 0);
    EXPECT_EQ(img_.OriginY, 0);
    EXPECT_EQ(img_.BytesPerLine, 0);
    EXPECT_EQ(img_.LineBuffer, nullptr);
    ExpectNothingLeftBehind(img_);
    img_.Reset();  // twice is harmless
    // And it loads again as a new one would.
    EXPECT_EQ(img_.LoadPCX("OLD.PCX", nullptr), 1);
    EXPECT_EQ(Pixels(img_), Bytes(12, 6));
}

TEST_F(PcxFailure, LoadingAgainReplacesThePicture) {
    EXPECT_EQ(img_.LoadPCX("NEW.PCX", nullptr), 1);
    EXPECT_EQ(img_.Width, 5);
    EXPECT_EQ(img_.Height, 2);
    EXPECT_EQ(Pixels(img_), Bytes(10, 1));
    EXPECT_EQ(img_.OriginX, -2);
    ExpectNothingLeftBehind(img_);
}

// The project's own writer, a full screen: every pixel and level comes back.
TEST_F(Pcx, FullScreenFromTheProjectsWriter) {
    Bytes pixels(64000), palette(768);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::size_t x = i % 320, y = i / 320;
        pixels[i] = static_cast<std::uint8_t>(y < 100 ? y : (x * 13 + y * 7) % 256);  // runs above, noise below
    }
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 11);
    ASSERT_TRUE(tools::WritePcx("SCREEN.PCX", 320, 200, pixels, palette));
    PCXImage img;
    Palette pal;
    ASSERT_EQ(img.LoadPCX("SCREEN.PCX", &pal), 1);
    EXPECT_EQ(img.Width, 320);
    EXPECT_EQ(img.Height, 200);
    EXPECT_EQ(Pixels(img), pixels);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pal.Red[i], palette[3 * i] / 4) << i;
        ASSERT_EQ(pal.Green[i], palette[3 * i + 1] / 4) << i;
        ASSERT_EQ(pal.Blue[i], palette[3 * i + 2] / 4) << i;
    }
    ExpectNothingLeftBehind(img);
}

// A file written by another program (Debian's PIL; see data/make_pil_pcx.py).
TEST(PcxFromOtherProgram, PilPicture) {
    PCXImage img;
    Palette pal;
    const std::string path = std::string(SORUK_TEST_DATA) + "/pil_13x7.pcx";
    // Loaded through a DOS name relative to the data directory.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(SORUK_TEST_DATA);
    const char ok = img.LoadPCX("PIL_13X7.PCX", &pal);
    std::filesystem::current_path(previous);
    ASSERT_EQ(ok, 1) << path;
    ASSERT_EQ(img.Width, 13);
    ASSERT_EQ(img.Height, 7);
    EXPECT_EQ(img.BytesPerLine, 14);  // PIL pads lines to an even length
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 13; ++x) {
            int v = (x * 37 + y * 11) % 256;
            if (y == 2) v = 200;
            if (y == 5) v = x < 9 ? 7 : 250;
            ASSERT_EQ(img.Image[y * 13 + x], v) << x << ", " << y;
        }
    }
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(pal.Red[i], i / 4) << i;
        ASSERT_EQ(pal.Green[i], (255 - i) / 4) << i;
        ASSERT_EQ(pal.Blue[i], (i * 3) % 256 / 4) << i;
    }
}

}  // namespace
