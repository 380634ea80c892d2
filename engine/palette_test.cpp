// Palettes: the DAC transfers, palette files and the nearest-colour search.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/32bit.h"
#include "engine/palette.h"
#include "host/host.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/vga.h"
#include "tests/support/engine_files.h"
#include "tests/support/fake_host.h"

namespace {

using soruk_test::Bytes;

// Checks a palette at three levels: entries compared in memory or through files, transfers through
// the emulated DAC ports, and timed fades watched as the pictures a fake host was shown. Most
// palettes are built with SetEntry or Distinct, whose entries all differ, so a swapped or shifted
// entry shows up. The fade tests share a fixture that powers the machine on and off around each
// test, and AsDac turns the expected palette into the byte order of the recorded DACs.
void SetEntry(Palette& p, int i, int r, int g, int b) {
    p.Red[i] = static_cast<std::uint8_t>(r);
    p.Green[i] = static_cast<std::uint8_t>(g);
    p.Blue[i] = static_cast<std::uint8_t>(b);
}

// Every entry a different colour: red counts through 0..63, green the block.
Palette Distinct() {
    Palette p;
    for (int i = 0; i < 256; ++i) {
        // Entry 161 becomes (33, 40, 7), since 161 % 64 is 33 and 161 / 64 is 2. The match case
        // asking for (33, 41, 8) expects it, at a squared distance of 2.
        SetEntry(p, i, i % 64, (i / 64) * 20, 7);
    }
    return p;
}

TEST(Palette, NewPaletteIsAllBlack) {
    const Palette p;
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(p.Red[i] | p.Green[i] | p.Blue[i], 0) << i;
    }
    // Three byte planes with no padding, which the whole-palette memcmp calls below rely on.
    static_assert(sizeof(Palette) == 768);
}

struct MatchCase {
    const char* name;
    // Receives a new, all-black palette, so a case sets only the entries it needs.
    void (*prepare)(Palette&);
    int r, g, b;
    int expected;
};

const MatchCase kMatchCases[] = {
    {"all black gives 0", [](Palette&) {}, 40, 50, 60, 0},
    {"twins at 3 and 7 give the lower",
     [](Palette& p) {
         // White filler keeps the other entries far away: the twins are both at distance 1 from
         // (11, 20, 30).
         for (int i = 0; i < 256; ++i) SetEntry(p, i, 63, 63, 63);
         SetEntry(p, 3, 10, 20, 30);
         SetEntry(p, 7, 10, 20, 30);
     },
     11, 20, 30, 3},
    {"exact match at 0 is never displaced",
     [](Palette& p) {
         SetEntry(p, 0, 5, 5, 5);
         for (int i = 1; i < 256; ++i) SetEntry(p, i, 5, 5, 5);
     },
     5, 5, 5, 0},
    {"equal distance either side goes to the lower index",
     [](Palette& p) {
         for (int i = 0; i < 256; ++i) SetEntry(p, i, 63, 0, 0);
         SetEntry(p, 200, 20, 10, 10);
         // Entries 100 and 200 both miss blue 12 by 2, a distance of 4. The lower index is set
         // second here, which shows that position in the table decides and not the order of
         // writing.
         SetEntry(p, 100, 20, 10, 14);
     },
     20, 10, 12, 100},
    {"nearest of distinct colours", [](Palette& p) { p = Distinct(); }, 33, 41, 8, 2 * 64 + 33},
    // The arguments are signed: -1 lies next to 0, not next to 255.
    {"signed arguments",
     [](Palette& p) {
         for (int i = 0; i < 256; ++i) SetEntry(p, i, 30, 63, 63);
         SetEntry(p, 4, 0, 0, 0);
         // With red as -1, entry 4 is at 1 and this one at 64 * 64 = 4096. Read as 255, red would
         // lie nearer to 63 than to 0 and entry 9 would win.
         SetEntry(p, 9, 63, 0, 0);
     },
     -1, 0, 0, 4},
    // Levels beyond 6 bits: the sum is a 16-bit one, and 256 squared wraps to 0.
    {"16-bit distance",
     [](Palette& p) {
         for (int i = 0; i < 256; ++i) SetEntry(p, i, 30, 63, 63);
         SetEntry(p, 4, 0, 0, 0);
         // Red differs by -256, so this entry's distance becomes 0 and beats entry 4, which is at
         // 1.
         SetEntry(p, 9, 255, 0, 0);
     },
     -1, 0, 0, 9},
};

TEST(Palette, ColorMatch) {
    for (const MatchCase& c : kMatchCases) {
        Palette p;
        c.prepare(p);
        EXPECT_EQ(
            p.ColorMatch(static_cast<std::int8_t>(c.r), static_cast<std::int8_t>(c.g), static_cast<std::int8_t>(c.b)),
            c.expected)
            << c.name;
    }
}

// Each entry is at distance 0 from itself and no two are alike, so an index other than its own
// means a component was mixed up or an entry skipped.
TEST(Palette, ColorMatchFindsEveryEntryOfItself) {
    const Palette p = Distinct();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(p.ColorMatch(static_cast<std::int8_t>(p.Red[i]), static_cast<std::int8_t>(p.Green[i]),
                               static_cast<std::int8_t>(p.Blue[i])),
                  i);
    }
}

class PaletteFile : public soruk_test::InScratchDir {};

TEST_F(PaletteFile, SaveWritesPlanarBytesAndLoadReadsThemBack) {
    const Palette saved = Distinct();
    soruk_test::WriteBytes("GAME.PAL", Bytes(1000, 7));  // a longer file of that name goes whole
    ASSERT_EQ(saved.SavePalette("GAME.PAL"), 1);
    const Bytes file = soruk_test::ReadBytes("GAME.PAL");
    ASSERT_EQ(file.size(), 768u);
    // The file is checked by offset and not only by loading it back, since a plane order wrong in
    // the same way in both directions would survive a round trip.
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(file[i], saved.Red[i]);
        ASSERT_EQ(file[256 + i], saved.Green[i]);
        ASSERT_EQ(file[512 + i], saved.Blue[i]);
    }
    // Starts black, so a load that stored nothing could not pass the comparison.
    Palette loaded;
    ASSERT_EQ(loaded.LoadPalette("GAME.PAL"), 1);
    EXPECT_EQ(std::memcmp(&loaded, &saved, sizeof loaded), 0);
}

TEST_F(PaletteFile, MissingFileLeavesThePaletteAlone) {
    Palette p = Distinct();
    const Palette before = p;
    EXPECT_EQ(p.LoadPalette("NOSUCH.PAL"), 0);
    EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    EXPECT_EQ(p.SavePalette("NODIR\\GAME.PAL"), 0);
}

TEST_F(PaletteFile, ShortFileFillsWhatItHasAndStillSucceeds) {
    // 300 bytes are 256 reds and 44 greens: the file ends inside the second plane and holds no
    // blues.
    Bytes file(300);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i & 63);
    soruk_test::WriteBytes("SHORT.PAL", file);
    Palette p = Distinct();
    const Palette before = p;
    // Counted around the load to show that the early end of the data still closes the file.
    const int files = soruk_test::OpenFiles();
    EXPECT_EQ(p.LoadPalette("SHORT.PAL"), 1);
    EXPECT_EQ(soruk_test::OpenFiles(), files);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(p.Red[i], i & 63);
    for (int i = 0; i < 44; ++i) ASSERT_EQ(p.Green[i], (256 + i) & 63);
    for (int i = 44; i < 256; ++i) ASSERT_EQ(p.Green[i], before.Green[i]);
    EXPECT_EQ(std::memcmp(p.Blue, before.Blue, 256), 0);
}

TEST(PaletteDac, SetAndGetGoThroughThePortsWithInterruptsMasked) {
    const Palette p = Distinct();
    pc::disable();  // whatever the state before, the transfer ends with interrupts on
    p.SetVGAPalette();
    EXPECT_TRUE(pc::InterruptsEnabled());
    const std::uint8_t* dac = pc::Dac();
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(dac[3 * i], p.Red[i]) << i;
        ASSERT_EQ(dac[3 * i + 1], p.Green[i]) << i;
        ASSERT_EQ(dac[3 * i + 2], p.Blue[i]) << i;
    }
    // Leave the read and write indices somewhere else first: both transfers start at 0.
    pc::outp(0x3C8, 77);
    // The single read that follows also leaves the DAC one level into a colour, so GetVGAPalette
    // must restart both the index and the red, green, blue sequence.
    pc::outp(0x3C7, 13);
    (void)pc::inp(0x3C9);
    Palette back;
    pc::disable();
    back.GetVGAPalette();
    EXPECT_TRUE(pc::InterruptsEnabled());
    EXPECT_EQ(std::memcmp(&back, &p, sizeof back), 0);
}

// One component faded from a level to another: what each step gives.
struct FadeCase {
    int from, to, totalSteps, step, expected;
};

TEST(PaletteFade, ComputeFadeStepTruncatesTowardTheStartLevel) {
    // The change is truncated, not the level: from 63 to 0, step 1 of 30 moves 63 / 30 = 2 and
    // gives 61. At step 15 the change is 31, so fading down gives 32 and fading up gives 31.
    const FadeCase cases[] = {
        {63, 0, 30, 0, 63}, {63, 0, 30, 1, 61},  {63, 0, 30, 15, 32}, {63, 0, 30, 30, 0}, {0, 63, 30, 0, 0},
        {0, 63, 30, 1, 2},  {0, 63, 30, 15, 31}, {0, 63, 30, 30, 63}, {10, 13, 2, 1, 11}, {13, 10, 2, 1, 12},
    };
    for (const FadeCase& c : cases) {
        Palette from, to, out;
        // Each component and entry on its own, the others at other levels.
        for (int i = 0; i < 256; ++i) {
            from.Red[i] = from.Green[i] = from.Blue[i] = static_cast<std::uint8_t>(c.from);
            to.Red[i] = to.Green[i] = to.Blue[i] = static_cast<std::uint8_t>(c.to);
        }
        // Copies taken to show that both input palettes come through the call unchanged.
        const Palette fromBefore = from, toBefore = to;
        ComputeFadeStep(&from, &to, &out, c.totalSteps, c.step);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(out.Red[i], c.expected) << c.from << " to " << c.to << " step " << c.step;
            ASSERT_EQ(out.Green[i], c.expected);
            ASSERT_EQ(out.Blue[i], c.expected);
        }
        EXPECT_EQ(std::memcmp(&from, &fromBefore, sizeof from), 0);
        EXPECT_EQ(std::memcmp(&to, &toBefore, sizeof to), 0);
    }
}

// The DAC of a picture the machine showed, with its retrace number.
struct Shown {
    std::uint64_t retrace;
    std::vector<std::uint8_t> dac;
};

// Interleaves the three planes into red, green, blue triples, the order in which pc::Dac() and the
// recorded pictures hold them.
std::vector<std::uint8_t> AsDac(const Palette& p) {
    std::vector<std::uint8_t> dac(768);
    for (int i = 0; i < 256; ++i) {
        dac[3 * i] = p.Red[i];
        dac[3 * i + 1] = p.Green[i];
        dac[3 * i + 2] = p.Blue[i];
    }
    return dac;
}

class PaletteFadeBlock : public ::testing::Test {
protected:
    void SetUp() override {
        auto h = std::make_unique<soruk_test::FakeHost>();
        h->keepShownDacs = true;
        // Taken before the host is moved into PowerOn, after which h is null; the shared pointer
        // keeps the log within the test's reach.
        log_ = h->log;
        pc::PowerOn(std::move(h));
        for (int i = 0; i < 256; ++i) {
            white_.Red[i] = white_.Green[i] = white_.Blue[i] = 63;
        }
        // Settle a few retraces in, away from power-on.
        for (int i = 0; i < 3; ++i) WaitVerticalRetraceStart();
    }
    void TearDown() override { pc::PowerOff(); }

    // Fades and lets the last load be shown; returns the pictures after the fade began.
    std::vector<Shown> Fade(const Palette& from, const Palette& to, std::int16_t ms, std::uint64_t& start) {
        // Read before the fade, so that every picture it causes has a higher number than start.
        start = pc::RetraceCount();
        log_->shownDacs.clear();
        FadePaletteBlock(&from, &to, ms);
        // The final palette must already be loaded when the fade returns, though its picture is
        // still to come.
        EXPECT_EQ(std::vector<std::uint8_t>(pc::Dac(), pc::Dac() + 768), AsDac(to));
        // Without one more retrace, the picture of the last load would be missing from the log.
        pc::RunToNextRetrace();
        std::vector<Shown> after;
        for (const auto& [retrace, dac] : log_->shownDacs) {
            if (retrace > start) after.push_back({retrace, dac});
        }
        return after;
    }

    std::shared_ptr<soruk_test::FakeHostLog> log_;
    Palette black_, white_;
};

// One DAC load per retrace: the picture of each retrace shows the next step.
TEST_F(PaletteFadeBlock, OneSecondIsThirtyOneLoadsOnConsecutiveRetraces) {
    std::uint64_t start = 0;
    const std::vector<Shown> after = Fade(black_, white_, 1000, start);
    ASSERT_EQ(after.size(), 31u);
    // Steps run from 0 to 30 inclusive: 30 changes need 31 loads, the first of them the unchanged
    // start palette.
    for (int step = 0; step <= 30; ++step) {
        Palette expected;
        ComputeFadeStep(&black_, &white_, &expected, 30, step);
        EXPECT_EQ(after[step].retrace, start + 1 + step) << step;
        EXPECT_EQ(after[step].dac, AsDac(expected)) << step;
    }
    EXPECT_EQ(after.front().dac, AsDac(black_));
    EXPECT_EQ(after.back().dac, AsDac(white_));
}

// The shortest fade tried: a single step, so the only pictures are the start palette and the end
// palette, with nothing between.
TEST_F(PaletteFadeBlock, ThirtyFourMillisecondsIsTwoLoads) {
    std::uint64_t start = 0;
    const std::vector<Shown> after = Fade(white_, black_, 34, start);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].retrace, start + 1);
    EXPECT_EQ(after[0].dac, AsDac(white_));
    EXPECT_EQ(after[1].retrace, start + 2);
    EXPECT_EQ(after[1].dac, AsDac(black_));
}

TEST_F(PaletteFadeBlock, LoadCountsOfTheGamesFades) {
    // The counts fit 30 steps a second plus the load for step 0: 2000 ms gives 60 + 1 = 61, 5000
    // ms gives 150 + 1 = 151.
    for (const auto& [ms, loads] : {std::pair{2000, 61u}, {3000, 91u}, {5000, 151u}}) {
        std::uint64_t start = 0;
        const std::vector<Shown> after = Fade(black_, white_, static_cast<std::int16_t>(ms), start);
        EXPECT_EQ(after.size(), loads) << ms;
        // One past the last picture's number: with one load per retrace, 61 loads take the numbers
        // start + 1 to start + 61, and the extra retrace in Fade leaves the count at start + 62.
        EXPECT_EQ(pc::RetraceCount(), start + loads + 1) << ms;
        EXPECT_TRUE(pc::InterruptsEnabled());
    }
}

}  // namespace
