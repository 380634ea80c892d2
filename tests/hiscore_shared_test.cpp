// A score file shared with another game: whatever that game writes while our
// player types a name is kept, and our entry goes into the table as it
// stands on disk when it is written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "engine/32bit.h"
#include "engine/hiscore.h"
#include "pc/machine.h"
#include "pc/vga.h"
#include "tests/support/feed_host.h"
#include "tests/support/run.h"
#include "tests/support/score_file.h"

namespace fs = std::filesystem;
using namespace soruk_test;

namespace {

// Types the name, and at the first key wait of the name entry lets the
// "other game" act on the file.
class SharingHost : public FeedHost {
public:
    std::function<void()> meanwhile;
    int Poll(const host::Moment& moment, const host::Screen& screen, std::vector<std::uint8_t>& scanCodes) override {
        if (moment.waitingForKey && meanwhile) {
            meanwhile();
            meanwhile = nullptr;
        }
        return FeedHost::Poll(moment, screen, scanCodes);
    }
};

std::vector<Entry> Tens(int top) {
    std::vector<Entry> entries;
    for (int i = 0; i < 10; ++i) entries.push_back({"T" + std::to_string(i), top - 10 * i});
    return entries;
}

TEST(SharedScoreFile, WhatAnotherGameWritesDuringTheNameEntryIsKept) {
    const std::string r2 = Record(2, {{"TWO", 3000}});
    struct Case {
        const char* what;
        std::string before;                      // the file when the entry starts ("" none)
        std::function<std::string()> otherGame;  // what the file holds once the other game is done
        std::string expect;                      // the file afterwards ("" none)
    };
    const Case cases[] = {
        {"the other game started the level's table", "",
         [] {
             return Record(1, {{"BOB", 4000}});
         },
         Record(1, {{"BOB", 4000}, {"ANN", 3000}})},
        {"the other game put a lower score in the same table", r2 + Record(1, {{"OLD", 100}}),
         [&] {
             return r2 + Record(1, {{"BOB", 2000}, {"OLD", 100}});
         },
         r2 + Record(1, {{"ANN", 3000}, {"BOB", 2000}, {"OLD", 100}})},
        {"an equal score written meanwhile comes after ours", "",
         [] {
             return Record(1, {{"BOB", 3000}});
         },
         Record(1, {{"ANN", 3000}, {"BOB", 3000}})},
        {"ten better entries arrived: ours no longer makes the table", "", [] { return Record(1, Tens(9000)); },
         Record(1, Tens(9000))},
        {"the other game appended another level", r2,
         [&] {
             return r2 + Record(3, {{"BOB", 2500}});
         },
         r2 + Record(3, {{"BOB", 2500}}) + Record(1, {{"ANN", 3000}})},
        {"the file was removed", r2, [] { return std::string(); }, Record(1, {{"ANN", 3000}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TempDir();
        const fs::path old = fs::current_path();
        fs::current_path(dir);
        const std::string path = dir + "/SORUK.SCR";
        if (!c.before.empty()) std::ofstream(path, std::ios::binary) << c.before;

        auto h = std::make_unique<SharingHost>();
        SharingHost* host = h.get();
        pc::PowerOn(std::move(h));
        SetVideo(0x13);
        host->Type("ANN");
        host->Stroke("enter");
        host->meanwhile = [&] {
            const std::string bytes = c.otherGame();
            if (bytes.empty())
                fs::remove(path);
            else
                std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        };
        HighScore hs;
        hs.ScrFlnm = "SORUK.SCR";
        hs.CheckHighScore(1, 3000);
        EXPECT_EQ(0, host->starved) << "the name entry took the keys";
        EXPECT_EQ(c.expect, ReadFile(path));
        pc::PowerOff();
        fs::current_path(old);
        fs::remove_all(dir);
    }
}

}  // namespace
