// The VGA: mode 13h's palette and the DAC ports.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

TEST(Vga, ModeThirteenLoadsTheDefaultPalette) {
    PowerOnTestMachine();
    SetVideo(0x13);
    const std::uint8_t* dac = pc::Dac();
    const std::uint8_t expect[][4] = {
        {0, 0, 0, 0},     {3, 0, 42, 42},  {6, 42, 21, 0},  {15, 63, 63, 63},  {16, 0, 0, 0},  {31, 63, 63, 63},
        {32, 0, 0, 63},   {36, 63, 0, 63}, {40, 63, 0, 0},  {44, 63, 63, 0},   {48, 0, 63, 0}, {52, 0, 63, 63},
        {56, 31, 31, 63}, {104, 0, 0, 28}, {176, 0, 0, 16}, {247, 11, 12, 16}, {248, 0, 0, 0}, {255, 0, 0, 0}};
    for (const auto& e : expect) {
        SCOPED_TRACE(int(e[0]));
        EXPECT_EQ(dac[e[0] * 3 + 0], e[1]);
        EXPECT_EQ(dac[e[0] * 3 + 1], e[2]);
        EXPECT_EQ(dac[e[0] * 3 + 2], e[3]);
    }
}

TEST(Vga, DacPortsAutoIncrementAndMaskToSixBits) {
    PowerOnTestMachine();
    pc::outp(0x3C8, 254);
    for (int v : {1, 2, 3, 0xFF, 5, 6, 7, 8, 9}) pc::outp(0x3C9, static_cast<std::uint8_t>(v));  // wraps to entry 0
    pc::outp(0x3C7, 254);
    EXPECT_EQ(pc::inp(0x3C9), 1);
    EXPECT_EQ(pc::inp(0x3C9), 2);
    EXPECT_EQ(pc::inp(0x3C9), 3);
    EXPECT_EQ(pc::inp(0x3C9), 63);
    pc::outp(0x3C7, 0);
    EXPECT_EQ(pc::inp(0x3C9), 7);
    SetPalReg(5, 10, 20, 30);
    EXPECT_EQ(pc::Dac()[15], 10);
    EXPECT_EQ(pc::Dac()[17], 30);
}

// Int 10h function 09h at the edges of the 40 x 25 grid: the last column and
// the last row are drawn, cells past them are not, and nothing else of video
// memory (nor the DAC beyond it) changes. Copies run on along the row and
// stop at its end.
TEST(Vga, BiosTextIsDrawnOnTheGridAndNowhereElse) {
    const struct {
        std::uint8_t row, column;
        std::uint16_t copies;
        int drawn;  // cells drawn from (row, column) on
    } cases[] = {{0, 39, 1, 1},  {0, 40, 1, 0},  {24, 0, 1, 1},  {24, 39, 1, 1},  {25, 0, 1, 0},
                 {24, 40, 1, 0}, {25, 39, 1, 0}, {10, 37, 5, 3}, {255, 255, 1, 0}};
    PowerOnTestMachine();
    SetVideo(0x13);
    std::uint8_t* vram = pc::VideoMemory();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "row " << int(c.row) << ", column " << int(c.column) << ", " << c.copies << " copies");
        std::memset(vram, 0xEE, pc::kVideoBytes);
        std::vector<std::uint8_t> expect(vram, vram + pc::kVideoBytes);
        const std::vector<std::uint8_t> dac(pc::Dac(), pc::Dac() + host::kDacBytes);
        for (int n = 0; n < c.drawn; ++n)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x)
                    expect[static_cast<std::size_t>((c.row * 8 + y) * 320 + (c.column + n) * 8 + x)] =
                        (pc::Font8x8['M'][y] & (0x80 >> x)) ? 12 : 0;
        pc::REGS r{};
        r.h.ah = 0x02;
        r.h.dh = c.row;
        r.h.dl = c.column;
        pc::int86(0x10, &r, &r);
        r.h.ah = 0x09;
        r.h.al = 'M';
        r.h.bl = 12;
        r.x.cx = c.copies;
        pc::int86(0x10, &r, &r);
        int wrong = 0, first = -1;
        for (int i = 0; i < pc::kVideoBytes; ++i)
            if (vram[i] != expect[static_cast<std::size_t>(i)] && wrong++ == 0) first = i;
        EXPECT_EQ(0, wrong) << "first at x " << first % 320 << ", y " << first / 320;
        EXPECT_TRUE(std::equal(dac.begin(), dac.end(), pc::Dac())) << "the DAC changed";
    }
}
