// What the window says of the game: a word after each level, the tables on
// F2 and after an entry, a watched replay from its note to its end. Read
// back from the window's pixels on SDL's dummy video driver and compared
// with the window's font drawing the words.
#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "host/media/dac.h"
#include "host/sdl/notes.h"
#include "host/sdl/overlay.h"
#include "host/sdl/window_device.h"
#include "pc/clock.h"
#include "tests/support/run.h"
#include "tests/support/window_run.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using Kind = host::Announcement::Kind;

class WindowWords : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_STATE_HOME", soruk_test::TempDir().c_str(), 1);
        options_.presentation.mute = true;
        options_.window.rememberWindow = false;
        // A picture of one colour: dimmed, each of its channels is half as bright.
        std::fill(std::begin(vram_), std::end(vram_), std::uint8_t{1});
        std::fill(std::begin(dac_), std::end(dac_), std::uint8_t{0});
        dac_[3] = 40, dac_[4] = 20, dac_[5] = 63;
    }
    host::Screen Screen() const { return {vram_, dac_, 0x13}; }
    std::uint32_t Colour() const { return host::DacArgb(dac_)[1] & 0xFFFFFF; }
    std::uint32_t Dimmed() const {
        std::uint32_t dimmed = 0;
        for (int shift : {0, 8, 16}) dimmed |= (Colour() >> shift & 0xFF) * 127 / 255 << shift;
        return dimmed;
    }

    std::unique_ptr<host::Device> Open() {
        std::string error;
        auto device = host::MakeWindowDevice(options_.window, options_.presentation, error);
        EXPECT_TRUE(device) << error;
        return device;
    }
    // A poll at the start of retrace k: what it handed the game.
    Bytes Poll(host::Device& device, std::uint64_t k, bool holding, bool& quit) {
        Bytes codes;
        host::DeviceInput input(codes);
        input.holding = holding;
        device.Poll({k, pc::RetraceStartNs(k), true, false, true}, Screen(), input);
        quit = input.quit;
        return codes;
    }
    // A key at SDL time ms (a press held is told from a tap by its times).
    static void Key(SDL_Scancode key, bool down, Uint32 ms = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = key;
        e.key.timestamp = ms;
        ASSERT_EQ(SDL_PeepEvents(&e, 1, SDL_ADDEVENT, 0, 0), 1);
    }
    static void Tap(SDL_Scancode key) {
        Key(key, true);
        Key(key, false);
    }

    // The 960 x 720 window as it stands, without its alpha.
    static std::vector<std::uint32_t> Pixels() {
        SDL_Window* window = nullptr;
        for (Uint32 id = 1; id < 256 && !window; ++id) window = SDL_GetWindowFromID(id);
        return soruk_test::WindowPixels(window);
    }
    // The picture with overlay drawn over it in the window's font.
    std::vector<std::uint32_t> Drawn(const host::Overlay& overlay) const {
        std::vector<std::uint32_t> pixels(960 * 720, 0xFF000000u | Colour());
        if (!overlay.board.empty()) {
            host::Dim(pixels.data(), 960, 960, 720);
            const host::TextImage board = host::RenderLines(overlay.board, overlay.marked);
            const host::OverlayPlace at = host::BoardPlace(board, 960, 720);
            host::BlendText(board, at.scale, at.x, at.y, pixels.data(), 960, 960, 720);
        }
        for (const std::string* text : {&overlay.mark, &overlay.note}) {
            if (text->empty()) continue;
            const host::TextImage image = host::RenderText(*text);
            const host::OverlayPlace at =
                text == &overlay.mark ? host::MarkPlace(image, 960, 720) : host::NotePlace(image, 960, 720);
            host::BlendText(image, at.scale, at.x, at.y, pixels.data(), 960, 960, 720);
        }
        for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
        return pixels;
    }
    static host::Overlay Note(const std::string& note) {
        host::Overlay overlay;
        overlay.note = note;
        return overlay;
    }

    std::uint8_t vram_[64000];
    std::uint8_t dac_[768];
    host::Options options_;
};

host::Announcement News(Kind kind, unsigned level, long score, const std::string& name = "", int rank = 0,
                        long mark = 0) {
    host::Announcement news;
    news.kind = kind;
    news.entry = {level, score, name};
    news.rank = rank;
    news.mark = mark;
    return news;
}

// What the game tells of a level passed with a score that takes rank.
std::vector<host::Announcement> Placed(unsigned level, long score, int rank) {
    return {News(Kind::LevelPassed, level, score, "", 0, 2500), News(Kind::TableReading, level, 0),
            News(Kind::NameEntry, level, score, "", rank), News(Kind::NameEntered, level, score, "ANN", rank),
            News(Kind::Entry, level, score, "ANN", rank)};
}

TEST_F(WindowWords, AfterEachLevel) {
    const struct {
        std::vector<host::Announcement> news;
        const char* note;
    } cases[] = {
        {Placed(1, 3500, 2), "LEVEL 1: 3500 - 2ND ON THE TABLE"},
        {Placed(3, 3010, 1), "LEVEL 3: 3010 - 1ST ON THE TABLE"},
        {Placed(2, 2600, 3), "LEVEL 2: 2600 - 3RD ON THE TABLE"},
        {Placed(4, 2501, 4), "LEVEL 4: 2501 - 4TH ON THE TABLE"},
        {Placed(5, 1200, 10), "LEVEL 5: 1200 - 10TH ON THE TABLE"},
        // No place on the table: said at once, with no name entry to wait for.
        {{News(Kind::LevelPassed, 2, 2600, "", 0, 2500), News(Kind::TableReading, 2, 0)}, "PASSED: 2600"},
        // Until the name is in, nothing is said; then, if the table could not be written, the pass alone.
        {{News(Kind::LevelPassed, 1, 3500, "", 0, 3000), News(Kind::NameEntry, 1, 3500, "", 2)}, ""},
        {{News(Kind::LevelPassed, 1, 3500, "", 0, 3000), News(Kind::NameEntry, 1, 3500, "", 2),
          News(Kind::NameEntered, 1, 3500, "ANN", 2)},
         "PASSED: 3500"},
        {{News(Kind::LevelFailed, 1, 1410, "", 0, 3000)}, "1410 OF 3000: LEVEL 1 AGAIN"},
        {{News(Kind::LevelFailed, 4, 0, "", 0, 2500)}, "0 OF 2500: LEVEL 4 AGAIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        auto device = Open();
        ASSERT_TRUE(device);
        device->Mode(0x13);
        for (const host::Announcement& news : c.news) device->Announced(news);
        device->Show(Screen(), 1);
        EXPECT_TRUE(Pixels() == Drawn(Note(c.note)));
        device->Close();
    }
}

// Three levels' tables of a score file: kept replays, an empty level, and
// a file's name with bytes no font draws.
host::Listed Row(unsigned level, long score, const char* name, int rank, const char* replay) {
    host::Listed row;
    row.entry.level = level;
    row.entry.score = score;
    row.entry.name = name;
    row.rank = rank;
    row.replay = replay;
    return row;
}
std::vector<host::Listed> Fixture() {
    std::vector<host::Listed> rows;
    rows.push_back(Row(1, 4000, "BOB", 1, "replays/L1-4000-BOB.txt"));
    rows.push_back(Row(1, 3500, "ANN", 2, ""));
    rows.push_back(Row(2, 2600, "CY", 1, "replays/L2-2600-CY.txt"));
    rows.push_back(Row(5, 2147483647,
                       "A\tB\nC\xff"
                       "DEFGHIJKLMNOP",
                       10, ""));
    return rows;
}

TEST_F(WindowWords, TheTablesAreLaidOutByLevel) {
    const auto all = host::AllTables(Fixture());
    ASSERT_EQ(all.size(), 27u);
    EXPECT_EQ(all[0], "HIGH SCORES");
    EXPECT_EQ(all[2], "LEVEL 1                   LEVEL 2                   LEVEL 3                 ");
    EXPECT_EQ(all[3], " 1 BOB             4000*   1 CY              2600*   1                      ");
    EXPECT_EQ(all[4], " 2 ANN             3500    2                         2                      ");
    EXPECT_EQ(all[12], "10                        10                        10                      ");
    EXPECT_EQ(all[14], "LEVEL 4                   LEVEL 5                 ");
    EXPECT_EQ(all[24], "10                        10 A B C DEF 2147483647 ");
    EXPECT_EQ(all[26], "*: REPLAY KEPT (SORUK --WATCH LEVEL RANK)");
    const auto one = host::LevelTable(Fixture(), 2);
    ASSERT_EQ(one.size(), 11u);
    EXPECT_EQ(one[0], "LEVEL 2                 ");
    EXPECT_EQ(one[1], " 1 CY              2600*");
    EXPECT_EQ(one[2], " 2                      ");
}

// F2 held shows the tables until it is let go; tapped, until it is pressed again.
TEST_F(WindowWords, F2ShowsTheTablesOverTheDimmedPicture) {
    auto device = Open();
    ASSERT_TRUE(device);
    device->Tables(Fixture());
    device->Mode(0x13);
    host::Overlay tables;
    tables.board = host::AllTables(Fixture());
    const struct {
        SDL_Scancode key;
        bool down;
        Uint32 ms;
        bool shown;
    } steps[] = {
        {SDL_SCANCODE_UNKNOWN, false, 0, false}, {SDL_SCANCODE_F2, true, 1000, true},
        {SDL_SCANCODE_F2, false, 1100, true},    {SDL_SCANCODE_F2, true, 3000, false},
        {SDL_SCANCODE_F2, false, 3100, false},   {SDL_SCANCODE_F2, true, 5000, true},
        {SDL_SCANCODE_F2, false, 6000, false},   {SDL_SCANCODE_SPACE, true, 6100, false},
    };
    std::uint64_t k = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ms);
        if (step.key != SDL_SCANCODE_UNKNOWN) Key(step.key, step.down, step.ms);
        bool quit = false;
        Poll(*device, ++k, false, quit);
        device->Show(Screen(), k);
        const auto pixels = Pixels();
        EXPECT_EQ(pixels[0], step.shown ? Dimmed() : Colour());
        EXPECT_TRUE(pixels == Drawn(step.shown ? tables : host::Overlay{}));
    }
}

// Through the session: F2 is the window's alone, and the game runs on and
// takes its keys beneath the tables.
TEST_F(WindowWords, F2ReachesNeitherTheGameNorTheRecording) {
    const std::string dir = soruk_test::TempDir();
    options_.session.record = dir + "/rec.script";
    int status = -1;
    auto run = soruk_test::MakeWindowRun(options_, status);
    ASSERT_TRUE(run);
    run->Mode(0x13);
    const auto retrace = [&](std::uint64_t k) {
        Bytes codes;
        EXPECT_EQ(run->Poll({k, pc::RetraceStartNs(k), true, false, true}, Screen(), codes), host::kRunOn);
        run->Show(Screen());
        return codes;
    };
    Key(SDL_SCANCODE_F2, true, 10);
    EXPECT_EQ(retrace(1), Bytes{});
    Key(SDL_SCANCODE_SPACE, true);
    EXPECT_EQ(retrace(2), Bytes{0x39});
    EXPECT_EQ(Pixels()[0], Dimmed());
    Key(SDL_SCANCODE_F2, false, 20);
    Key(SDL_SCANCODE_F2, true, 30);
    Key(SDL_SCANCODE_F2, false, 40);
    Key(SDL_SCANCODE_SPACE, false);
    EXPECT_EQ(retrace(3), Bytes{0xB9});
    EXPECT_EQ(Pixels()[0], Colour());
    run->Shutdown(0);
    const std::string recorded = soruk_test::ReadFile(options_.session.record);
    EXPECT_NE(recorded.find("space"), std::string::npos) << recorded;
    EXPECT_EQ(recorded.find("f2"), std::string::npos) << recorded;
}

// After an entry, its level's table with the entry marked, over what
// follows; an entry the player's tables do not hold (a replay's own game)
// has only its word.
TEST_F(WindowWords, ANewEntrysTableShowsWithTheEntryMarked) {
    std::vector<host::Listed> after = Fixture();
    after[1].replay = "replays/L1-3500-ANN.txt";
    std::vector<host::Listed> before = Fixture();
    before.erase(before.begin() + 1);
    const struct {
        int rank;
        const std::vector<host::Listed>* tables;
        int marked;  // -1: no table shown
    } cases[] = {{2, &after, 2}, {2, &before, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.marked);
        auto device = Open();
        ASSERT_TRUE(device);
        device->Tables(before);
        device->Mode(0x13);
        for (const host::Announcement& news : Placed(1, 3500, c.rank)) device->Announced(news);
        device->Tables(*c.tables);
        device->Show(Screen(), 1);
        host::Overlay shown = Note("LEVEL 1: 3500 - 2ND ON THE TABLE");
        if (c.marked >= 0) {
            shown.board = host::LevelTable(after, 1);
            shown.marked = c.marked;
            ASSERT_EQ(shown.board[static_cast<std::size_t>(c.marked)], " 2 ANN             3500*");
        }
        const auto pixels = Pixels();
        EXPECT_TRUE(pixels == Drawn(shown));
        // The marked row stands out in yellow.
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFF55u) > 0, c.marked >= 0);
        device->Close();
    }
}

// --watch: whose replay it is with the first picture; at its end the still
// mark alone, and only Esc or closing the window ends it.
TEST_F(WindowWords, AWatchedReplaySaysWhoseAndStandsAtItsEnd) {
    const host::TableEntry ann{1, 3500, "ANN"};
    for (const char* end : {"esc", "close", "esc in the replay"}) {
        SCOPED_TRACE(end);
        auto device = Open();
        ASSERT_TRUE(device);
        device->Watching(ann, false);
        device->Mode(0x13);
        device->Show(Screen(), 1);
        EXPECT_TRUE(Pixels() == Drawn(Note("WATCHING ANN 3500, LEVEL 1")));
        bool quit = false;
        if (std::string(end) != "esc in the replay") {
            device->Watching(ann, true);
            Poll(*device, 2, true, quit);
            host::Overlay over;
            over.mark = "REPLAY OVER";
            EXPECT_TRUE(Pixels() == Drawn(over));
            // No other key plays, even at a retrace of a game that goes on.
            for (SDL_Scancode key : {SDL_SCANCODE_SPACE, SDL_SCANCODE_RETURN, SDL_SCANCODE_A, SDL_SCANCODE_LEFT}) {
                Tap(key);
                EXPECT_EQ(Poll(*device, 3, false, quit), Bytes{});
                EXPECT_FALSE(quit);
                Poll(*device, 3, true, quit);
                EXPECT_TRUE(Pixels() == Drawn(over));
            }
        }
        if (std::string(end) == "close") {
            SDL_Event e{};
            e.type = SDL_WINDOWEVENT;
            e.window.event = SDL_WINDOWEVENT_CLOSE;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        } else {
            Tap(SDL_SCANCODE_ESCAPE);
        }
        EXPECT_EQ(Poll(*device, 4, true, quit), Bytes{});
        EXPECT_TRUE(quit);
        device->Close();
    }
}

}  // namespace
