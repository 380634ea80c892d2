// BIOS text of the video module: where the strings land and how their cells look.
#include "tests/support/machine.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

TEST(Text, CellsLandWhereTheStringsSay) {
    PowerOnTestMachine();
    SetVideo(0x13);
    struct Case {
        int length;
        int column;
    };
    // Column of the first cell written: (40 - length) / 2, truncated toward zero.
    const Case cases[] = {{5, 17}, {39, 0}, {40, 0}, {41, 0}, {0, -1}};
    std::uint8_t* vram = VideoAddress();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::memset(vram, 0xEE, 64000);
        const std::string s(static_cast<std::size_t>(c.length), 'W');
        CenterString(s.c_str(), 3, 4);
        int first = -1, cells = 0;
        for (int col = 0; col < 40; ++col) {
            const std::uint8_t px = vram[3 * 8 * 320 + col * 8];
            if (px != 0xEE) {
                if (first < 0) first = col;
                ++cells;
            }
        }
        EXPECT_EQ(first, c.column);
        EXPECT_EQ(cells, std::min(c.length, 40 - std::max(c.column, 0)));
        // Nothing is drawn on any other row.
        EXPECT_EQ(vram[2 * 8 * 320 + 7 * 320 + 17 * 8], 0xEE);
        EXPECT_EQ(vram[4 * 8 * 320 + 17 * 8], 0xEE);
    }
    // The cursor is set before every character and the write does not move it.
    DrawString("abc", 5, 5, 2);
    EXPECT_EQ(pc::CursorRow(), 5);
    EXPECT_EQ(pc::CursorColumn(), 7);
}

TEST(Text, GlyphInItsColourTheRestInZero) {
    PowerOnTestMachine();
    SetVideo(0x13);
    std::uint8_t* vram = VideoAddress();
    std::memset(vram, 0xEE, 64000);
    SetCursorPosition(2, 3);
    DrawChar('A', 9);
    int glyph = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t px = vram[(16 + y) * 320 + 24 + x];
            EXPECT_TRUE(px == 9 || px == 0);
            glyph += px == 9;
            EXPECT_EQ(((pc::Font8x8['A'][y] >> (7 - x)) & 1) != 0, px == 9);
        }
    EXPECT_EQ(vram[16 * 320 + 32], 0xEE);  // the next cell is untouched
    (void)glyph;
}
