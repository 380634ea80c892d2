// The intro, the briefings and the end of a level, run on a test machine with
// pictures of our own: every fade step, key wait and pass mark.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/keyboard.h"
#include "pc/clock.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/vga.h"
#include "soruk/game.h"
#include "tests/support/fake_host.h"
#include "tests/support/run.h"
#include "tests/support/score_file.h"

namespace fs = std::filesystem;
using namespace soruk_test;

namespace {

using Dac = std::array<std::uint8_t, 768>;  // (red, green, blue) triples, 6-bit

// A palette where every entry and component differs, offset by seed.
Dac TestPalette(int seed) {
    Dac d{};
    for (std::size_t i = 0; i < 768; ++i)
        d[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(seed) * 13) % 64);
    return d;
}

// A 256-colour PCX, version 5, RLE, palette trailer: written here so that the
// screens are tested against files we know byte for byte.
void WritePcx(const std::string& path, int w, int h, const std::vector<std::uint8_t>& pixels, const Dac& pal) {
    std::vector<std::uint8_t> f(128, 0);
    f[0] = 10;
    f[1] = 5;
    f[2] = 1;
    f[3] = 8;
    f[8] = static_cast<std::uint8_t>((w - 1) & 0xFF);
    f[9] = static_cast<std::uint8_t>((w - 1) >> 8);
    f[10] = static_cast<std::uint8_t>((h - 1) & 0xFF);
    f[11] = static_cast<std::uint8_t>((h - 1) >> 8);
    f[65] = 1;
    f[66] = static_cast<std::uint8_t>(w & 0xFF);
    f[67] = static_cast<std::uint8_t>(w >> 8);
    f[68] = 1;
    for (std::uint8_t p : pixels) {
        if (p >= 0xC0) f.push_back(0xC1);
        f.push_back(p);
    }
    f.push_back(12);
    for (std::uint8_t level : pal) f.push_back(static_cast<std::uint8_t>(level * 4));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(f.data()), static_cast<std::streamsize>(f.size()));
}

// The picture of briefing n: its number in every pixel, above a band of 200s.
std::vector<std::uint8_t> Picture(int n) {
    std::vector<std::uint8_t> px(64000, static_cast<std::uint8_t>(n));
    for (int i = 0; i < 3200; ++i) px[static_cast<std::size_t>(i)] = 200;
    return px;
}

// One fade step, computed as the fade is defined: the signed difference
// scaled by step / total, truncated toward zero.
Dac FadeStep(const Dac& from, const Dac& to, int total, int step) {
    Dac d{};
    for (std::size_t i = 0; i < 768; ++i) {
        const int delta = (static_cast<int>(to[i]) - static_cast<int>(from[i])) * step / total;
        d[i] = static_cast<std::uint8_t>(from[i] + delta);
    }
    return d;
}

Dac CurrentDac() {
    Dac d{};
    std::memcpy(d.data(), pc::Dac(), 768);
    return d;
}

Dac AsDac(const std::vector<std::uint8_t>& v) {
    Dac d{};
    std::memcpy(d.data(), v.data(), std::min<std::size_t>(v.size(), 768));
    return d;
}

void Load(const Dac& d, Palette& p) {
    for (int i = 0; i < 256; ++i) {
        p.Red[i] = d[static_cast<std::size_t>(3 * i)];
        p.Green[i] = d[static_cast<std::size_t>(3 * i + 1)];
        p.Blue[i] = d[static_cast<std::size_t>(3 * i + 2)];
    }
}

bool VideoAllZero() {
    const std::uint8_t* v = pc::VideoMemory();
    for (int i = 0; i < 64000; ++i)
        if (v[i] != 0) return false;
    return true;
}

const Dac kBlack{};

class ScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = TempDir();
        old_ = fs::current_path();
        fs::current_path(dir_);
        fs::create_directory("IMAGES");
        WritePcx("IMAGES/INTRO.PCX", 320, 200, Picture(9), TestPalette(9));
        for (int n = 1; n <= 4; ++n)
            WritePcx("IMAGES/BRIEF" + std::to_string(n) + ".PCX", 320, 200, Picture(n), TestPalette(n));
        auto h = std::make_unique<FakeHost>();
        host_ = h.get();
        host_->answerGetch = true;
        host_->keepDacs = true;
        pc::PowerOn(std::move(h));
        ResetGameState();
        InitGame();
    }
    void TearDown() override {
        EndGame();
        pc::PowerOff();
        ResetGameState();
        fs::current_path(old_);
        fs::remove_all(dir_);
    }

    // Checks the DAC loads of one fade whose first step waited for retrace
    // first: one load after each retrace, every step as computed, each seen
    // at the next retrace start. The last step of a fade after which the
    // program loads another palette at once is never seen (lastSeen false).
    void ExpectFade(std::uint64_t first, const Dac& from, const Dac& to, int total, bool lastSeen = true) {
        for (int s = 0; s <= (lastSeen ? total : total - 1); ++s) {
            const auto at = host_->dacAt.find(first + 1 + static_cast<std::uint64_t>(s));
            ASSERT_NE(at, host_->dacAt.end()) << "no retrace " << first + 1 + static_cast<std::uint64_t>(s);
            ASSERT_EQ(FadeStep(from, to, total, s), at->second) << "step " << s << " of " << total;
        }
    }

    std::string dir_;
    fs::path old_;
    FakeHost* host_ = nullptr;
};

// ---- Introduce ------------------------------------------------------------

TEST_F(ScreensTest, IntroduceFadesWaitsAndLeavesTheIntroPalette) {
    Dac orig{};
    std::memcpy(orig.data(), pc::DefaultPalette(), 768);
    host_->Stroke("space");
    Introduce();

    // Black first, then 151 loads from black to the mode's palette...
    EXPECT_EQ(kBlack, host_->dacAt.at(1));
    ExpectFade(1, kBlack, orig, 150);
    // ...three seconds of credit lines: the next fade starts at the first
    // retrace after them...
    std::uint64_t k = 151;
    while (pc::RetraceStartNs(k) <= pc::RetraceStartNs(151) + 3'000'000'000) ++k;
    for (std::uint64_t r = 153; r <= k; ++r) ASSERT_EQ(orig, host_->dacAt.at(r)) << r;
    // ...151 loads down to black, 91 up to the picture's palette...
    ExpectFade(k, orig, kBlack, 150);
    ExpectFade(k + 151, kBlack, TestPalette(9), 90);
    // ...then the key wait, with the picture fully shown...
    ASSERT_EQ(1u, host_->waitRetraces.size());
    EXPECT_EQ(k + 241, host_->waitRetraces[0]);
    EXPECT_EQ(TestPalette(9), AsDac(host_->waitDacs[0]));
    EXPECT_EQ(Picture(9), host_->waitScreens[0]);
    // ...91 loads back to black, the screen cleared and the intro palette left on.
    ExpectFade(k + 242, TestPalette(9), kBlack, 90, false);
    EXPECT_EQ(k + 332, pc::RetraceCount());
    EXPECT_TRUE(VideoAllZero());
    EXPECT_EQ(TestPalette(9), CurrentDac());
    EXPECT_EQ(0, host_->starved);
}

TEST_F(ScreensTest, IntroduceShowsTheCreditLinesCentredInColour3) {
    // The credit lines are on screen while the first fade runs: look at
    // them from the host at the last step of it.
    struct Probe : FakeHost {
        std::vector<std::uint8_t> at152;
        int Poll(const host::Moment& m, const host::Screen& s, std::vector<std::uint8_t>& c) override {
            if (m.atRetrace && m.retrace == 152) at152.assign(s.vram, s.vram + 64000);
            return FakeHost::Poll(m, s, c);
        }
    };
    EndGame();
    pc::PowerOff();
    auto p = std::make_unique<Probe>();
    Probe* probe = p.get();
    probe->answerGetch = true;
    pc::PowerOn(std::move(p));
    InitGame();
    probe->Stroke("enter");
    Introduce();
    ASSERT_EQ(64000u, probe->at152.size());
    std::memcpy(pc::VideoMemory(), probe->at152.data(), 64000);
    EXPECT_TRUE(TextShows(7, 19, "An", 3));
    EXPECT_TRUE(TextShows(10, 15, "Tamo Velin", 3));
    EXPECT_TRUE(TextShows(13, 14, "Presentation", 3));
    EXPECT_TRUE(CellBlank(7, 18));
    EXPECT_TRUE(CellBlank(13, 26));
}

// ---- Brief ----------------------------------------------------------------

TEST_F(ScreensTest, BriefShowsTheLevelsPictureAndRestoresThePalette) {
    const int pictureOf[] = {0, 1, 2, 3, 4, 1};  // level 5 shows the first briefing again
    for (std::uint16_t lvl = 1; lvl <= 5; ++lvl) {
        SCOPED_TRACE(lvl);
        Level = lvl;
        const Dac before = TestPalette(20 + lvl);
        Palette p;
        Load(before, p);
        p.SetVGAPalette();
        host_->waitRetraces.clear();
        host_->waitScreens.clear();
        host_->waitDacs.clear();
        host_->Stroke("a");
        const std::uint64_t start = pc::RetraceCount();

        Brief();

        const int n = pictureOf[lvl];
        const Dac shown = TestPalette(n);
        EXPECT_EQ(kBlack, host_->dacAt.at(start + 1));
        ExpectFade(start + 1, kBlack, shown, 30);
        ASSERT_EQ(1u, host_->waitRetraces.size());
        EXPECT_EQ(start + 31, host_->waitRetraces[0]) << "the key wait starts when the picture is fully shown";
        EXPECT_EQ(Picture(n), host_->waitScreens[0]);
        ExpectFade(start + 32, shown, kBlack, 30, false);
        EXPECT_EQ(start + 62, pc::RetraceCount());
        EXPECT_TRUE(VideoAllZero());
        EXPECT_EQ(before, CurrentDac()) << "the palette found is put back";
    }
    EXPECT_EQ(0, host_->starved);
}

// Keys pressed while the picture fades in are thrown away: only a key pressed
// once it is fully shown ends the wait.
TEST_F(ScreensTest, KeysPressedDuringTheFadeInDoNotCount) {
    const std::uint64_t start = pc::RetraceCount();
    host_->early.push_back({start + 5, {0x1E, 0x9E}});               // a
    host_->early.push_back({start + 10, {0xE0, 0x4B, 0xE0, 0xCB}});  // left arrow: two bytes
    host_->early.push_back({start + 20, {0x1C, 0x9C, 0x39, 0xB9}});  // Enter, Space
    host_->Stroke("b");
    Brief();
    ASSERT_EQ(1u, host_->waitRetraces.size()) << "the program still waited for a key";
    EXPECT_EQ(start + 31, host_->waitRetraces[0]);
    EXPECT_EQ(start + 62, pc::RetraceCount());
    EXPECT_TRUE(host_->strokes.empty());
    EXPECT_EQ(0, pc::kbhit()) << "the key that ended the wait was read";
}

TEST_F(ScreensTest, MissingPicturesAreFatal) {
    struct Case {
        const char* what;
        const char* remove;
        void (*run)();
        const char* message;
    };
    const Case cases[] = {
        {"intro", "IMAGES/INTRO.PCX", [] { Introduce(); }, "Error: Unable to load IMAGES\\\\INTRO.PCX\n"},
        {"briefing", "IMAGES/BRIEF3.PCX",
         [] {
             Level = 3;
             Brief();
         },
         "Error: Cannot load the briefing file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(c.remove);
        // The message goes to standard output; the child sends that to its
        // standard error, where the death test can see it.
        EXPECT_EXIT(
            {
                ::dup2(2, 1);
                c.run();
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

// ---- EndLevel -------------------------------------------------------------

class EndLevelTest : public ScreensTest {
protected:
    // What a level's set-up leaves: keyboard handler, speaker, pictures, maps.
    void PlayedLevel() {
        for (const char* f : {"IMAGES/T.PCX"}) WritePcx(f, 8, 8, std::vector<std::uint8_t>(64, 5), TestPalette(3));
        ASSERT_TRUE(NormalTargetImage.LoadPCX("IMAGES\\T.PCX", nullptr));
        ASSERT_TRUE(ArrowImage.LoadPCX("IMAGES\\T.PCX", nullptr));
        ASSERT_TRUE(PosTargetImage.LoadPCX("IMAGES\\T.PCX", nullptr));
        ASSERT_TRUE(NegTargetImage.LoadPCX("IMAGES\\T.PCX", nullptr));
        ASSERT_TRUE(StatusImage.LoadPCX("IMAGES\\T.PCX", nullptr));
        ASSERT_TRUE(MainList.AddImage("IMAGES\\T.PCX"));
        ASSERT_TRUE(MainList.AddImage("IMAGES\\T.PCX"));
        ASSERT_TRUE(Numbers.AddImage("IMAGES\\T.PCX"));
        ASSERT_TRUE(ExplosionImage.AddImage("IMAGES\\T.PCX"));
        TargetCollisionMap = new CollisionMap;
        TargetCollisionMap->CreateMap(&NormalTargetImage);
        ArrowCollisionMap = new CollisionMap;
        ArrowCollisionMap->CreateMap(&ArrowImage);
        for (auto& s : NormalTarget) s.Active = 1;
        for (auto& s : Arrow) s.Active = 1;
        for (auto& s : Explosion) s.Active = 1;
        for (auto& s : AuxillaryTarget) s.Active = 1;
        Load(TestPalette(7), GamePal);
        GamePal.SetVGAPalette();
        SetButtonKeysMode();
        pc::sound(30);
    }
};

TEST_F(EndLevelTest, PassMarksDecideTheTableAndTheNextLevel) {
    const std::uint16_t marks[] = {3000, 2500, 3000, 2500, 1200};
    for (std::uint16_t lvl = 1; lvl <= 5; ++lvl) {
        for (const bool pass : {false, true}) {
            SCOPED_TRACE(std::to_string(lvl) + (pass ? " passed" : " not passed"));
            fs::remove("SORUK.SCR");
            PlayedLevel();
            Level = lvl;
            Score = static_cast<std::uint16_t>(pass ? marks[lvl - 1] : marks[lvl - 1] - 1);
            host_->waitRetraces.clear();
            host_->waitDacs.clear();
            host_->events.clear();
            host_->Type("P" + std::to_string(lvl));
            host_->Stroke("enter");
            const std::uint64_t start = pc::RetraceCount();

            EndLevel();

            EXPECT_EQ(0, IsButtonState()) << "the system's keyboard handler is back";
            EXPECT_EQ(0u, pc::SpeakerHz());
            ExpectFade(start + 1, TestPalette(7), kBlack, 60, false);
            EXPECT_EQ(start + 61, pass ? host_->waitRetraces.at(0) : pc::RetraceCount());
            EXPECT_EQ(nullptr, NormalTargetImage.Image);
            EXPECT_EQ(nullptr, ArrowImage.Image);
            EXPECT_EQ(nullptr, PosTargetImage.Image);
            EXPECT_EQ(nullptr, NegTargetImage.Image);
            EXPECT_EQ(nullptr, StatusImage.Image);
            EXPECT_EQ(0, MainList.NetImages);
            EXPECT_EQ(0, Numbers.NetImages);
            EXPECT_EQ(0, ExplosionImage.NetImages);
            EXPECT_EQ(nullptr, TargetCollisionMap);
            EXPECT_EQ(nullptr, ArrowCollisionMap);
            for (auto& s : NormalTarget) EXPECT_EQ(0, s.Active);
            for (auto& s : Arrow) EXPECT_EQ(0, s.Active);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(0, Explosion[i].Active);
            for (auto& s : AuxillaryTarget) EXPECT_EQ(0, s.Active);
            EXPECT_EQ(kBlack, CurrentDac()) << "the display is left black";

            if (pass) {
                EXPECT_EQ(lvl + 1, Level);
                ASSERT_EQ(3u, host_->waitRetraces.size()) << "P, the digit and Enter";
                EXPECT_EQ(TestPalette(7), AsDac(host_->waitDacs[0])) << "the table is shown in the game palette";
                EXPECT_EQ(Record(lvl, {{"P" + std::to_string(lvl), marks[lvl - 1]}}), ReadFile("SORUK.SCR"));
                // The host is told each step, the name entry's begin and end around its keys.
                const std::string level = std::to_string(lvl), score = std::to_string(marks[lvl - 1]);
                EXPECT_EQ(host_->events,
                          (std::vector<std::string>{
                              "passed " + level + " " + score + "/" + score, "reading " + level,
                              "read " + level + " 0 bytes", "name " + level + " " + score + " (1)",
                              "named " + level + " " + score + " P" + level + " (1)", "reading " + level,
                              "read " + level + " 0 bytes", "entry " + level + " " + score + " P" + level + " (1)"}));
            } else {
                EXPECT_EQ(lvl, Level);
                EXPECT_TRUE(host_->waitRetraces.empty()) << "no table for a level not passed";
                EXPECT_FALSE(fs::exists("SORUK.SCR"));
                EXPECT_EQ(host_->events, std::vector<std::string>{"failed " + std::to_string(lvl) + " " +
                                                                  std::to_string(marks[lvl - 1] - 1) + "/" +
                                                                  std::to_string(marks[lvl - 1])});
                host_->strokes.clear();
            }
            // Only explosions 0 to 2 are used and cleared.
            for (int i = 3; i < 10; ++i) Explosion[i].Active = 0;
        }
    }
    EXPECT_EQ(0, host_->starved);
}

}  // namespace
