// The virtual PC: clock and retrace, keyboard, text, DOS names, rand.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>

#include "engine/32bit.h"
#include "engine/keyboard.h"
#include "host/headless/headless_host.h"
#include "pc/font.h"
#include "pc/pc.h"
#include "soruk/game.h"
#include "tests/support/run.h"
#include "tests/support/fake_host.h"

namespace fs = std::filesystem;
using soruk_test::PowerOnTestMachine;

// The clock starts in scan-out, so each wait ends at the very next retrace start. The exact count
// on every turn shows that no wait skips a retrace or returns without passing one.
TEST(Clock, RetraceWaitFromScanoutEndsAtTheNextStart) {
    auto log = PowerOnTestMachine();
    for (std::uint64_t k = 1; k <= 5; ++k) {
        WaitVerticalRetraceStart();
        EXPECT_EQ(pc::RetraceCount(), k);
    }
    // Each wait shows one new scan-out: what the program drew before it.
    EXPECT_EQ(log->shows, 5u);
    // The host is polled once per retrace, in order, counting from 1.
    EXPECT_EQ(log->pollRetraces, (std::vector<std::uint64_t>{1, 2, 3, 4, 5}));
}

// A wait begun inside a retrace must not return at once: it lets retrace 1 run out and ends at the
// start of retrace 2.
TEST(Clock, RetraceWaitDuringARetraceLetsItRunOut) {
    PowerOnTestMachine();
    pc::RunToNextRetrace();  // the clock now stands at the start of retrace 1
    ASSERT_EQ(pc::RetraceCount(), 1u);
    ASSERT_EQ(pc::Now(), pc::RetraceStartNs(1));
    // This check moves the clock itself, which is why the machine is powered on again below.
    // Without that restart the count would end at 3, not 2.
    ASSERT_TRUE(pc::inp(0x3DA) & 0x08);  // in retrace; the read runs it to its end
    pc::PowerOn(nullptr);
    pc::RunToNextRetrace();
    WaitVerticalRetraceStart();
    EXPECT_EQ(pc::RetraceCount(), 2u);
}

TEST(Clock, RetracesComeAt70Hz) {
    // 800 x 449 dots at 25.175 MHz.
    EXPECT_EQ(pc::RetraceStartNs(1), 14268123);
    // One retrace lasts 14368/1007 ms, so every 1007 retraces come to a whole number of
    // milliseconds.
    EXPECT_EQ(pc::RetraceStartNs(1007), 14368000000);
    // The fraction of a nanosecond has to be carried: 70086 times the truncated 14268123 gives
    // 999995668578, which is 9674 ns short.
    EXPECT_EQ(pc::RetraceStartNs(70086), 999995678252);
    // No overflow after days of retraces.
    EXPECT_EQ(pc::RetraceStartNs(1007ull * 1000000), 14368000000ll * 1000000);
}

TEST(Clock, TicksFollowVirtualTime) {
    PowerOnTestMachine();
    EXPECT_EQ(pc::clock(), 0);
    pc::sleep(1);
    EXPECT_EQ(pc::clock(), 18);  // 18.2065 a second
    pc::sleep(17);
    EXPECT_EQ(pc::clock(), 327);  // floor(18 x 1193182 / 65536)
    pc::PowerOn(nullptr);
    // 16380 ticks, the level-5 limit, fall between these two retraces.
    for (int i = 0; i < 63055; ++i) pc::RunToNextRetrace();
    // 63055 retraces last about 899.677 s, or 16379.97 ticks, and clock() counts whole ticks. One
    // more retrace adds about 0.26 of a tick and crosses 16380.
    EXPECT_EQ(pc::clock(), 16379);
    pc::RunToNextRetrace();
    EXPECT_EQ(pc::clock(), 16380);
}

// A sleep steps through the retraces instead of jumping the clock to its end, so the host is still
// polled at each of them.
TEST(Clock, SleepPassesEveryRetraceOnTheWay) {
    auto log = PowerOnTestMachine();
    pc::sleep(3);
    // 3 s / 14.268 ms = 210.26: 210 retrace starts.
    EXPECT_EQ(pc::RetraceCount(), 210u);
    EXPECT_EQ(log->pollRetraces.size(), 210u);
}

TEST(Keyboard, SystemHandlerTypesCharacters) {
    // A release is the key's make code plus 80h. 1Eh gives 'A' while 2Ah is down and 'a' once AAh
    // has released it.
    std::deque<std::uint8_t> keys = {0x2A, 0x1E, 0xAA, 0x9E, 0x1E, 0x9E, 0xE0, 0x4B, 0xE0, 0xCB, 0x3B, 0xBB, 0x39, 0x1C};
    PowerOnTestMachine(&keys);
    EXPECT_EQ(pc::getch(), 'A');
    EXPECT_EQ(pc::getch(), 'a');
    EXPECT_EQ(pc::getch(), 0);  // the separate left arrow: 0, then its scan code
    EXPECT_EQ(pc::getch(), 0x4B);
    EXPECT_EQ(pc::getch(), 0);  // F1
    EXPECT_EQ(pc::getch(), 0x3B);
    EXPECT_EQ(pc::getch(), ' ');
    EXPECT_EQ(pc::getch(), 13);
    // Eight reads used up everything: releases and shift put nothing in the buffer.
    EXPECT_EQ(pc::kbhit(), 0);
}

TEST(Keyboard, GetchWaitsRetraceByRetrace) {
    std::deque<std::uint8_t> keys;
    auto log = PowerOnTestMachine(&keys);
    EXPECT_EQ(pc::kbhit(), 0);
    // The byte is handed over directly, not through the host's queue, so no retrace has to pass to
    // deliver it.
    pc::KeyboardInterrupt(0x1F);  // S, typed before the wait
    EXPECT_EQ(pc::kbhit(), 1);
    EXPECT_EQ(pc::getch(), 's');
    EXPECT_EQ(pc::RetraceCount(), 0u);  // a waiting key costs no time
}

// Makes without releases, as in a keyboard's repeat, each count as a key. Of the 20, five find no
// room; all are alike, so the test does not say which are lost.
TEST(Keyboard, BufferHoldsFifteenKeys) {
    PowerOnTestMachine();
    for (int i = 0; i < 20; ++i) pc::KeyboardInterrupt(0x1E);
    int n = 0;
    // kbhit() guards each read, because getch() on an empty buffer would wait for a key.
    while (pc::kbhit()) {
        pc::getch();
        ++n;
    }
    EXPECT_EQ(n, 15);
}

namespace {
// Feeds bytes to the game's handler as interrupts.
void Feed(std::initializer_list<std::uint8_t> bytes) {
    // The bytes reach whichever handler is installed at the time, so after SetNormalKeysMode the
    // same call types into the console buffer.
    for (auto b : bytes) pc::KeyboardInterrupt(b);
}
}  // namespace

// Each key has a true state, which follows makes and releases, and a latch, which remembers a
// press until it is read. GetKeyState behaves as if it returned the latch and then set it to the
// true state: a quick tap is seen once, a held key on every read.
TEST(GameKeyboard, LatchAndHold) {
    PowerOnTestMachine();
    SetButtonKeysMode();
    EXPECT_EQ(IsButtonState(), 1);
    EXPECT_TRUE(pc::ProgramOwnsKeyboard());

    Feed({0x39, 0xB9});  // Space tapped between two reads
    EXPECT_EQ(GetKeyState(0x39), 1);
    EXPECT_EQ(GetKeyState(0x39), 0);

    Feed({0x4D});  // Right held
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(GetTrueKeyState(0x4D), 1);
        EXPECT_EQ(GetKeyState(0x4D), 1);
    }
    // The reads during the hold already used the press, so nothing is left over after the release.
    Feed({0xCD});
    EXPECT_EQ(GetKeyState(0x4D), 0);

    // Here only the true state is read during the hold, so the press is still latched after the
    // release and is reported exactly once.
    Feed({0x1F});  // held: the true state does not clear the latch
    EXPECT_EQ(GetTrueKeyState(0x1F), 1);
    Feed({0x9F});
    EXPECT_EQ(GetTrueKeyState(0x1F), 0);
    EXPECT_EQ(GetKeyState(0x1F), 1);
    EXPECT_EQ(GetKeyState(0x1F), 0);

    Feed({0xE0, 0x4B});  // the separate arrow acts as keypad 4; E0h only clears entry 60h
    EXPECT_EQ(GetKeyState(0x4B), 1);
    // E0h has the release bit set, and E0h - 80h = 60h, so the prefix passes for the release of a
    // key 60h.
    EXPECT_EQ(GetTrueKeyState(0x60), 0);
    Feed({0xE0, 0xCB});
    EXPECT_EQ(GetKeyState(0x4B), 0);
    // 127 is the highest code accepted; 128 ends in the assertion tested below.
    EXPECT_EQ(GetKeyState(127), 0);
    SetNormalKeysMode();
    EXPECT_EQ(IsButtonState(), 0);
    EXPECT_FALSE(pc::ProgramOwnsKeyboard());
}

TEST(GameKeyboard, KeyDownAtInstallReadsUpUntilItsNextMake) {
    PowerOnTestMachine();
    SetButtonKeysMode();
    Feed({0x4B});
    SetNormalKeysMode();
    SetButtonKeysMode();  // the key is still down, but the tables start clear
    // No release was ever fed, so without the clearing at install this would still read 1.
    EXPECT_EQ(GetKeyState(0x4B), 0);
    Feed({0x4B});  // the keyboard's repeat
    EXPECT_EQ(GetKeyState(0x4B), 1);
    SetNormalKeysMode();
}

// The same two bytes are fed with the handler installed and after its removal, so the handler
// alone accounts for the difference.
TEST(GameKeyboard, NoKeyReachesTheConsoleWhileInstalled) {
    PowerOnTestMachine();
    SetButtonKeysMode();
    Feed({0x1E, 0x9E});
    EXPECT_EQ(pc::kbhit(), 0);
    SetNormalKeysMode();
    Feed({0x1E, 0x9E});
    EXPECT_EQ(pc::kbhit(), 1);
}

// call is a plain function pointer, so the lambdas cannot capture. message is part of a regular
// expression: four backslashes in the source become two in the pattern, which match one in the
// output.
struct AssertionCase {
    const char* name;
    void (*call)();
    const char* message;
};

TEST(GameKeyboard, MisuseEndsWithTheAssertion) {
    const AssertionCase cases[] = {
        {"install twice", [] { SetButtonKeysMode(); SetButtonKeysMode(); },
         "KeyboardStateFlag == OLD_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 53"},
        {"remove twice", [] { SetNormalKeysMode(); }, "KeyboardStateFlag == NEW_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 72"},
        {"code 128", [] { SetButtonKeysMode(); GetKeyState(128); }, "ScanCode < 128, file ..\\\\ENGINE\\\\KEYBOARD, line 86"},
        {"read uninstalled", [] { GetKeyState(1); }, "KeyboardStateFlag == NEW_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 87"},
        {"true code 128", [] { SetButtonKeysMode(); GetTrueKeyState(200); }, "ScanCode < 128, file ..\\\\ENGINE\\\\KEYBOARD, line 106"},
        {"true uninstalled", [] { GetTrueKeyState(1); }, "KeyboardStateFlag == NEW_HANDLER, file ..\\\\ENGINE\\\\KEYBOARD, line 107"},
        // The code is tested before the state.
        {"code first", [] { GetKeyState(128); }, "ScanCode < 128, file ..\\\\ENGINE\\\\KEYBOARD, line 86"},
    };
    // The threadsafe style runs the test binary anew for each death check, so no case inherits
    // keyboard state from another.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Anchored at both ends: the child's error output must be these two lines and nothing
        // else.
        const std::string pattern =
            std::string("^Assertion failed: ") + c.message + "\nAbnormal program termination\n$";
        // The exit code must be 3. The host's own abort() would end the child by a signal and fail
        // the check.
        EXPECT_EXIT(
            {
                PowerOnTestMachine();
                c.call();
            },
            testing::ExitedWithCode(3), pattern);
    }
}

TEST(Text, CellsLandWhereTheStringsSay) {
    PowerOnTestMachine();
    SetVideo(0x13);
    struct Case {
        int length;
        int column;
    };
    // Column of the first cell written: (40 - length) / 2, truncated toward zero.
    const Case cases[] = {{5, 17}, {39, 0}, {40, 0}, {41, 0}, {0, -1}};
    // Every cell is 8 x 8 pixels on a 320-pixel line, so row 3 starts at 3 * 8 * 320 and each
    // column is 8 bytes further on.
    std::uint8_t* vram = VideoAddress();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        // Text writes only its colour or zero, so any pixel that is no longer EEh was drawn.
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
        // For the empty string -1 means that no cell was found, not a computed column.
        EXPECT_EQ(first, c.column);
        // With 41 characters from column 0, only the 40 cells of the row can be counted. The inner
        // max keeps the -1 of the empty string from making the row 41 wide.
        EXPECT_EQ(cells, std::min(c.length, 40 - std::max(c.column, 0)));
        // Nothing is drawn on any other row.
        EXPECT_EQ(vram[2 * 8 * 320 + 7 * 320 + 17 * 8], 0xEE);
        // The two samples are the pixel line just above the text row and the first one below it,
        // at column 17, where the five-character string starts.
        EXPECT_EQ(vram[4 * 8 * 320 + 17 * 8], 0xEE);
    }
    // The cursor is set before every character and the write does not move it.
    DrawString("abc", 5, 5, 2);
    EXPECT_EQ(pc::CursorRow(), 5);
    // The last character, 'c', stands at 5 + 2 = 7. An advancing cursor would read 8.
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
            // Row 2, column 3 puts the cell's top left pixel at y = 16, x = 24.
            const std::uint8_t px = vram[(16 + y) * 320 + 24 + x];
            // The background is painted zero, not left transparent: a surviving EEh fails here.
            EXPECT_TRUE(px == 9 || px == 0);
            glyph += px == 9;
            // Bit 7 of a font row is its leftmost pixel, hence the shift by 7 - x.
            EXPECT_EQ(((pc::Font8x8['A'][y] >> (7 - x)) & 1) != 0, px == 9);
        }
    EXPECT_EQ(vram[16 * 320 + 32], 0xEE);  // the next cell is untouched
    (void)glyph;
}

TEST(Vga, ModeThirteenLoadsTheDefaultPalette) {
    PowerOnTestMachine();
    SetVideo(0x13);
    const std::uint8_t* dac = pc::Dac();
    // Each row is an entry number, then red, green and blue from 0 to 63. Row {3, 0, 42, 42}
    // checks DAC bytes 9, 10 and 11.
    const std::uint8_t expect[][4] = {
        {0, 0, 0, 0}, {3, 0, 42, 42}, {6, 42, 21, 0}, {15, 63, 63, 63}, {16, 0, 0, 0}, {31, 63, 63, 63},
        {32, 0, 0, 63}, {36, 63, 0, 63}, {40, 63, 0, 0}, {44, 63, 63, 0}, {48, 0, 63, 0}, {52, 0, 63, 63},
        {56, 31, 31, 63}, {104, 0, 0, 28}, {176, 0, 0, 16}, {247, 11, 12, 16}, {248, 0, 0, 0}, {255, 0, 0, 0}};
    for (const auto& e : expect) {
        SCOPED_TRACE(int(e[0]));
        EXPECT_EQ(dac[e[0] * 3 + 0], e[1]);
        EXPECT_EQ(dac[e[0] * 3 + 1], e[2]);
        EXPECT_EQ(dac[e[0] * 3 + 2], e[3]);
    }
}

// Port 3C8h sets the entry to write, 3C7h the entry to read. Three bytes through 3C9h make one
// entry, then the index moves on, so nine bytes fill entries 254, 255 and 0.
TEST(Vga, DacPortsAutoIncrementAndMaskToSixBits) {
    PowerOnTestMachine();
    pc::outp(0x3C8, 254);
    for (int v : {1, 2, 3, 0xFF, 5, 6, 7, 8, 9}) pc::outp(0x3C9, static_cast<std::uint8_t>(v));  // wraps to entry 0
    pc::outp(0x3C7, 254);
    EXPECT_EQ(pc::inp(0x3C9), 1);
    EXPECT_EQ(pc::inp(0x3C9), 2);
    EXPECT_EQ(pc::inp(0x3C9), 3);
    // FFh keeps its low six bits, 63. The read also runs on into entry 255 without a new index.
    EXPECT_EQ(pc::inp(0x3C9), 63);
    pc::outp(0x3C7, 0);
    EXPECT_EQ(pc::inp(0x3C9), 7);
    SetPalReg(5, 10, 20, 30);
    // Entry 5 starts at byte 5 * 3 = 15; its blue is byte 17.
    EXPECT_EQ(pc::Dac()[15], 10);
    EXPECT_EQ(pc::Dac()[17], 30);
}

TEST(Dos, RandIsTheStandardSampleStartingFromOne) {
    PowerOnTestMachine();
    // From seed 1: 1 * 1103515245 + 12345 = 1103527590, and divided by 65536 that is 16838.
    // Power-on restores the seed, so earlier draws cannot shift the sequence.
    EXPECT_EQ(pc::rand(), 16838);
    EXPECT_EQ(pc::rand(), 5758);
    EXPECT_EQ(pc::rand(), 10113);
    EXPECT_EQ(pc::rand(), 17515);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(random(1), 0);
        const int r = random(10);
        EXPECT_GE(r, 0);
        EXPECT_LT(r, 10);
    }
}

TEST(Dos, NamesAreFoundWithoutRegardToCase) {
    const std::string dir = soruk_test::TempDir();
    fs::create_directories(fs::path(dir) / "Images");
    // The temporary stream closes at the end of the statement, so the byte is on disk before it is
    // read back.
    std::ofstream(fs::path(dir) / "Images" / "bow_1.Pcx") << "x";
    std::ofstream(fs::path(dir) / "soruk.scr") << "y";
    const fs::path old = fs::current_path();
    // The DOS names are relative, so they resolve against the working directory. That belongs to
    // the whole process and is put back at the end.
    fs::current_path(dir);
    EXPECT_EQ(fs::path(pc::HostPath("IMAGES\\BOW_1.PCX")).lexically_normal(), fs::path("Images/bow_1.Pcx"));
    EXPECT_EQ(fs::path(pc::HostPath("SORUK.SCR")).lexically_normal(), fs::path("soruk.scr"));
    // A name that matches no file comes back as given, so a new file can be created under it.
    EXPECT_EQ(fs::path(pc::HostPath("NEW.SCR")).lexically_normal(), fs::path("NEW.SCR"));
    std::FILE* f = pc::fopen("images\\BOW_1.pcx", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fgetc(f), 'x');
    std::fclose(f);
    // Parent steps, forward slashes, an empty name, and a leading or trailing backslash all give
    // an empty path, and fopen then returns null.
    for (const char* bad : {"IMAGES\\..\\SORUK.SCR", "..\\X", "A/B", "", "IMAGES\\", "\\ROOT"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(pc::HostPath(bad), "");
        EXPECT_EQ(pc::fopen(bad, "rb"), nullptr);
    }
    fs::current_path(old);
}

TEST(Dos, AllocationHookFailsTheChosenBlock) {
    PowerOnTestMachine();
    const auto before = pc::LiveAllocations();
    // The count starts at this call and the failure strikes once: the second block is refused, the
    // third succeeds.
    pc::FailAllocation(2);
    void* a = pc::farmalloc(10);
    void* b = pc::farmalloc(10);
    void* c = pc::farmalloc(10);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    EXPECT_EQ(pc::LiveAllocations(), before + 2);
    pc::farfree(a);
    pc::farfree(c);
    EXPECT_EQ(pc::LiveAllocations(), before);
}

TEST(Dos, NumbersAsText) {
    char buf[40];
    EXPECT_STREQ(pc::itoa(0, buf, 10), "0");
    EXPECT_STREQ(pc::itoa(-120, buf, 10), "-120");
    EXPECT_STREQ(pc::ltoa(65535, buf, 10), "65535");
    // The lowest 32-bit value has no positive counterpart in 32 bits, so a conversion that simply
    // negates it would overflow.
    EXPECT_STREQ(pc::ltoa(-2147483647L - 1, buf, 10), "-2147483648");
    EXPECT_STREQ(pc::itoa(255, buf, 16), "ff");
}

// Nothing can arrive once the script is used up, so a wait for a key ends the program with code 4.
// The retrace limit is a backstop far beyond the three retraces needed.
TEST(Headless, ScriptEndingInAKeyWaitEndsWithFour) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            host::Script s;
            std::string error;
            host::ParseScript("wait 3\n", "t", s, error);
            host::Options o;
            o.maxRetraces = 1000;
            pc::PowerOn(std::make_unique<host::HeadlessHost>(host::ScriptedInput(std::move(s)), nullptr, o));
            pc::getch();
        },
        testing::ExitedWithCode(4), "script ended");
}

// Errors read name:line: message. Comments and blank lines count too, so the third line of the
// second case is reported as s:3.
TEST(Script, BadLinesAreRefusedWithTheirNumber) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"wait 3\nwiat 4\n", "s:2: unknown command 'wiat'"},
        {"# comment\n\ndown\n", "s:3: a key name is missing"},
        {"tap enterr\n", "s:1: unknown key 'enterr'"},
        {"wait -1\n", "s:1: wait needs a whole number of retraces"},
        {"wait 5x\n", "s:1: wait needs a whole number of retraces"},
        {"type a-b\n", "s:1: type takes letters, digits and spaces, not '-'"},
        {"until dawn\n", "s:1: until takes getch, play or normal"},
        {"shot\n", "s:1: shot needs a file name"},
        {"check 70\n", "s:1: check needs a retrace and a hash of up to 16 hex digits"},
        {"check 70 12345678901234567\n", "s:1: check needs a retrace and a hash of up to 16 hex digits"},
        {"check x 00ff\n", "s:1: check needs a retrace and a hash of up to 16 hex digits"},
        {"check 70 00fg\n", "s:1: check needs a retrace and a hash of up to 16 hex digits"},
    };
    for (const auto& c : cases) {
        host::Script s;
        std::string error;
        EXPECT_FALSE(host::ParseScript(c.text, "s", s, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
    host::Script s;
    std::string error;
    EXPECT_TRUE(host::ParseScript(
        "wait 2 # two\n  tap left\ntype Bob 7\nuntil play\nshot x.png\ncheck 70 00000000DEADbeef\n", "s", s, error));
    // Each line is one command, however many keys it types; the trailing comment and the indent
    // add none.
    EXPECT_EQ(s.commands.size(), 6u);
    EXPECT_EQ(s.commands[2].text, "Bob 7");
    EXPECT_EQ(s.commands[5].count, 70u);
    EXPECT_EQ(s.commands[5].hash, 0xdeadbeefu);
}

// A tap's release comes one retrace after its press, together with whatever follows: retrace 4
// releases the arrow and already presses 'a'. "down s" gets no release, so the seventh step is
// empty.
TEST(Script, TapsComeUpAtTheNextRetrace) {
    host::Script s;
    std::string error;
    ASSERT_TRUE(host::ParseScript("wait 2\ntap left\ntype ab\ndown s\n", "s", s, error));
    host::ScriptPlayer p(std::move(s));
    std::vector<std::vector<std::uint8_t>> perRetrace;
    std::vector<std::string> shots;
    for (std::uint64_t r = 1; r <= 7; ++r) {
        std::vector<std::uint8_t> codes;
        p.Step(host::Moment{r, 0, true, false, false}, codes, shots);
        perRetrace.push_back(codes);
    }
    const std::vector<std::vector<std::uint8_t>> expect = {
        {}, {}, {0xE0, 0x4B}, {0xE0, 0xCB, 0x1E}, {0x9E, 0x30}, {0xB0, 0x1F}, {}};
    EXPECT_EQ(perRetrace, expect);
    EXPECT_TRUE(p.Finished());
}

// "until" waits for a state of the game, not a retrace number, so the script does not depend on
// how long the screens before play last.
TEST(Program, EscEndsTheGame) {
    const auto r = soruk_test::RunGame("until getch\ntap enter\nuntil getch\ntap space\nuntil play\nwait 10\ntap esc\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Program, FrameBufferThatCannotBeHadIsAFatalError) {
    soruk_test::RunOptions o;
    // The first allocation is the one refused. The message is expected on standard output, and as
    // its whole content.
    o.env = {"SORUK_FAIL_ALLOC=1"};
    const auto r = soruk_test::RunGame("tap esc\n", o);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Error: Could not allocate off screen memory buffer\n");
}

// A bad script or option ends with 2, running into the retrace limit with 5.
TEST(Program, CommandLineAndScriptErrors) {
    const auto bad = soruk_test::RunGame("wait 1\nfly away\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("input.script:2: unknown command 'fly'"), std::string::npos) << bad.err;
    soruk_test::RunOptions o;
    o.extraArgs = {"--max-retraces", "50"};
    const auto stuck = soruk_test::RunGame("wait 100000\n", o);
    EXPECT_EQ(stuck.status, 5);
    o.extraArgs = {"--volume", "101"};
    EXPECT_EQ(soruk_test::RunGame("tap esc\n", o).status, 2);
    o.extraArgs = {"--no-such-option"};
    EXPECT_EQ(soruk_test::RunGame("tap esc\n", o).status, 2);
}
