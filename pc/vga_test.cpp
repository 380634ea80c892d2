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
