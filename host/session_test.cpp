// The session: every ending, whose keys the game gets, the recording and its
// checks, pacing on the device's clock — the same for every device.
#include "host/session.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/replay/state_hash.h"
#include "tests/support/fake_host.h"
#include "tests/support/run.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A device that types what a test gives it and keeps time of its own.
class FakeDevice final : public host::Device {
public:
    explicit FakeDevice(bool live) : live_(live) {}
    bool Live() const override { return live_; }
    std::int64_t NowNs() override { return now; }
    void SleepUntil(std::int64_t wallNs) override {
        sleeps.push_back(wallNs);
        now = wallNs;
    }
    void Poll(const host::Moment&, const host::Screen&, host::DeviceInput& input) override {
        if (input.holding) {
            ++holdPolls;
            if (quitAfterHolds > 0 && holdPolls >= quitAfterHolds) {
                input.quit = true;
                input.watchLevel = watchLevel;
                input.watchRank = watchRank;
            }
            input.paused = --pausedFor > 0;
            input.fast = fast;
            if (!input.paused) keys.push_back(0x1E);  // typed while paused: kept for the next retrace
            return;
        }
        input.paused = pausedFor > 0;
        input.fast = fast;
        sawReplaying = input.replaying;
        input.scanCodes.insert(input.scanCodes.end(), keys.begin(), keys.end());
        keys.clear();
        input.quit = quit;
        if (quit) input.watchLevel = watchLevel, input.watchRank = watchRank;
        input.saveRecording = std::exchange(saveRecording, false);
    }
    void Show(const host::Screen&, std::uint64_t) override {}
    void Mode(int) override {}
    void Speaker(std::int64_t, std::int64_t, std::uint32_t) override {}
    bool Picture(const std::string& file, const host::Screen&, std::string&) override {
        pictures.push_back(file);
        return true;
    }
    void Saved(const host::SavedFile& file) override { saved.push_back(file); }
    void Watching(const host::TableEntry& entry, bool over) override {
        watching.push_back(entry.name + (over ? " over" : ""));
    }
    void Announced(const host::Announcement& news) override { announced.push_back(soruk_test::Describe(news)); }
    void Close() override { closed = true; }

    bool live_;
    std::int64_t now = 1'000'000'000;
    std::vector<std::int64_t> sleeps;
    Bytes keys;
    bool quit = false;
    bool saveRecording = false;
    int pausedFor = 0;  // polls while holding before the player lets go
    bool fast = false;
    int holdPolls = 0;
    int quitAfterHolds = 0;              // while held: the player closes the window at this poll
    int watchLevel = -1, watchRank = 0;  // with quit: the run the menu chose instead
    std::vector<std::string> watching;
    bool sawReplaying = false;
    bool closed = false;
    std::vector<std::string> pictures;
    std::vector<host::SavedFile> saved;
    std::vector<std::string> announced;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = soruk_test::TempDir();
        options_.filesDir = dir_;
    }

    // A session on a fake device; false if Make refused the options.
    bool Start(bool live, int* status = nullptr) {
        int made = -1;
        session_ = host::Session::Make(options_, {}, made);
        if (status != nullptr) *status = made;
        if (!session_) return false;
        auto device = std::make_unique<FakeDevice>(live);
        device_ = device.get();
        session_->Attach(std::move(device));
        return true;
    }
    std::string Script(const std::string& text) {
        const std::string path = dir_ + "/in.script";
        std::ofstream(path) << text;
        return path;
    }
    int Poll(std::uint64_t k, Bytes& codes, bool waitingForKey = false) {
        const host::Moment m{k, host::RetraceStartNs(k), true, waitingForKey, true};
        return session_->Poll(m, Screen(), codes);
    }
    int Poll(std::uint64_t k, bool waitingForKey = false) {
        Bytes codes;
        return Poll(k, codes, waitingForKey);
    }
    // The game's trace line of frame k, and what the state hash makes of them.
    static std::string Line(std::uint64_t k) { return "{\"frame\":" + std::to_string(k) + "}"; }
    host::Screen Screen() const { return {vram_, dac_, 0x13}; }

    std::string dir_;
    host::SessionOptions options_;
    std::unique_ptr<host::Session> session_;
    FakeDevice* device_ = nullptr;
    std::uint8_t vram_[host::kScreenBytes]{};
    std::uint8_t dac_[host::kDacBytes]{};
};

// A recording of 140 retraces with its two checks, as recordings were
// written before they covered the screen and stated their end.
std::string Recorded(std::uint64_t hashAt70, std::uint64_t hashAt140) {
    return "wait 70\ncheck 70 " + host::StateHash::Format(hashAt70) + "\nwait 70\ncheck 140 " +
           host::StateHash::Format(hashAt140) + "\n";
}

// The same as --record writes it now: each check with the screen's hash, and the end line.
std::string RecordedWithScreen(std::uint64_t hashAt70, std::uint64_t hashAt140, std::uint64_t screen) {
    const std::string s = " " + host::StateHash::Format(screen);
    return "wait 70\ncheck 70 " + host::StateHash::Format(hashAt70) + s + "\nwait 70\ncheck 140 " +
           host::StateHash::Format(hashAt140) + s + "\nwait 10\nend 150 2\n";
}

TEST_F(SessionTest, EveryEndingOfAnUnattendedRun) {
    host::StateHash at70, at140;
    for (std::uint64_t k = 1; k <= 70; ++k) at70.Add(Line(k));
    at140 = at70;
    for (std::uint64_t k = 71; k <= 140; ++k) at140.Add(Line(k));
    const std::uint64_t screen = host::StateHash::OfScreen(Screen());
    const struct Case {
        const char* name;
        std::string script;
        bool verify;
        std::uint64_t maxRetraces;
        bool waiting;  // the game waits for a key at every poll
        std::uint64_t endsAt;
        int status;
        const char* says;
    } cases[] = {
        {"the retrace limit", "wait 1000\n", false, 50, false, 51, host::kExitMaxRetraces, "stopped after 50"},
        {"a script over in a key wait", "wait 30\n", false, 1000, true, 31, host::kExitScriptEnded, "waits for a key"},
        {"verified to its last check", Recorded(at70.Value(), at140.Value()), true, 1000, false, 141, host::kExitNormal,
         ""},
        {"a replay that differs", Recorded(at70.Value(), at140.Value() ^ 1), true, 1000, false, 141, host::kExitDiffers,
         "in.script:4: the game differs from the recording at retrace 140"},
        {"a recording stopped before its first check", "wait 30\nend 30 0\n", true, 1000, false, 31, host::kExitNormal,
         ""},
        {"verified to its end line", RecordedWithScreen(at70.Value(), at140.Value(), screen), true, 1000, false, 151,
         host::kExitNormal, ""},
        {"a screen that differs", RecordedWithScreen(at70.Value(), at140.Value(), screen ^ 1), true, 1000, false, 71,
         host::kExitDiffers, "in.script:2: the game differs from the recording at retrace 70"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        options_ = {};
        options_.filesDir = dir_;
        options_.input = Script(c.script);
        options_.verify = c.verify;
        options_.maxRetraces = c.maxRetraces;
        ASSERT_TRUE(Start(false));
        testing::internal::CaptureStderr();
        int status = host::kRunOn;
        std::uint64_t k = 1;
        for (; k < 1000 && status == host::kRunOn; ++k) {
            status = Poll(k, c.waiting);
            if (status == host::kRunOn) session_->Trace(Line(k));
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, c.status) << said;
        EXPECT_EQ(k - 1, c.endsAt);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_EQ(session_->Shutdown(status), c.status);
        EXPECT_TRUE(device_->closed);
    }
}

TEST_F(SessionTest, AGameThatEndsBeforeACheckIsAnotherGame) {
    options_.input = Script(Recorded(1, 2));
    ASSERT_TRUE(Start(false));
    EXPECT_EQ(Poll(1), host::kRunOn);
    testing::internal::CaptureStderr();
    EXPECT_EQ(session_->Shutdown(host::kExitNormal), host::kExitDiffers);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("in.script:2: the game ended before retrace 70"),
              std::string::npos);
}

TEST_F(SessionTest, ALostTraceEndsTheRunAtTheNextPoll) {
    options_.input = Script("wait 100\n");
    options_.trace = "/dev/full";
    ASSERT_TRUE(Start(false));
    testing::internal::CaptureStderr();
    EXPECT_EQ(Poll(1), host::kRunOn);
    // More than a stdio buffer: the write reaches the full device.
    for (int i = 0; i < 2000; ++i) session_->Trace(std::string(100, 'x'));
    EXPECT_EQ(Poll(2), host::kExitTraceLost);
    EXPECT_EQ(session_->Shutdown(host::kExitTraceLost), host::kExitTraceLost);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the trace /dev/full"), std::string::npos);
}

TEST_F(SessionTest, AReplayHasTheKeyboardUntilItEndsThenThePlayerHasIt) {
    options_.input = Script("wait 2\ntap space\n");
    ASSERT_TRUE(Start(true));
    struct Step {
        std::uint64_t retrace;
        Bytes typed, got;
        bool replaying;
    } steps[] = {
        {1, {0x1E}, {}, true},      // the player's a is dropped
        {3, {0x1E}, {0x39}, true},  // the script's space
        {4, {0x1E}, {0xB9}, true},  // and its release: the script is over
        {5, {0x1E}, {0x1E}, false},
    };
    for (const Step& s : steps) {
        device_->keys = s.typed;
        Bytes codes;
        EXPECT_EQ(Poll(s.retrace, codes), host::kRunOn);
        EXPECT_EQ(codes, s.got) << "retrace " << s.retrace;
        EXPECT_EQ(device_->sawReplaying, s.replaying) << "retrace " << s.retrace;
    }
    // Live, the script's end is no ending: the player goes on.
    EXPECT_EQ(Poll(6, true), host::kRunOn);
    device_->quit = true;
    EXPECT_EQ(Poll(7), host::kExitNormal);
}

TEST_F(SessionTest, AnUnattendedRunTakesNoKeysButTheScripts) {
    options_.input = Script("wait 5\n");
    ASSERT_TRUE(Start(false));
    device_->keys = {0x1E};
    Bytes codes;
    EXPECT_EQ(Poll(1, codes), host::kRunOn);
    EXPECT_EQ(codes, Bytes{});
    EXPECT_TRUE(device_->sleeps.empty());
}

TEST_F(SessionTest, ALiveRunIsPacedOnTheDevicesClock) {
    ASSERT_TRUE(Start(true));
    for (std::uint64_t k = 1; k <= 3; ++k) EXPECT_EQ(Poll(k), host::kRunOn);
    // The first retrace starts the clock; each after it is due one period later.
    ASSERT_EQ(device_->sleeps.size(), 2u);
    EXPECT_EQ(device_->sleeps[0], 1'000'000'000 + host::RetraceStartNs(2) - host::RetraceStartNs(1));
    EXPECT_EQ(device_->sleeps[1], 1'000'000'000 + host::RetraceStartNs(3) - host::RetraceStartNs(1));
}

TEST_F(SessionTest, TheRecordingCountsFromTheFirstPollAndChecksEverySecond) {
    options_.record = dir_ + "/rec.script";
    ASSERT_TRUE(Start(true));
    // The checks count the table the game started with (none here) before its trace.
    host::StateHash hash;
    hash.Add("");
    for (std::uint64_t k = 5; k <= 5 + 150; ++k) {
        if (k == 8) device_->keys = {0x39};
        if (k == 150) device_->saveRecording = true;
        EXPECT_EQ(Poll(k), host::kRunOn);
        session_->Trace(Line(k));
        if (k < 75) hash.Add(Line(k));
    }
    // Asked for mid-game, the recording is there at once, and whole at the end.
    ASSERT_EQ(device_->saved.size(), 1u);
    EXPECT_EQ(device_->saved[0].kind, host::SavedFile::Kind::Recording);
    EXPECT_EQ(device_->saved[0].path, options_.record);
    EXPECT_EQ(session_->Shutdown(host::kExitNormal), host::kExitNormal);
    const std::string screen = " " + host::StateHash::Format(host::StateHash::OfScreen(Screen()));
    host::StateHash at140;
    at140.Add("");
    for (std::uint64_t k = 5; k < 145; ++k) at140.Add(Line(k));
    EXPECT_EQ(soruk_test::ReadFile(options_.record),
              "# keys played, an input script for soruk --input or --verify\nversion 2\n"
              "scores none\nwait 3\ndown space\nwait 67\ncheck 70 " +
                  host::StateHash::Format(hash.Value()) + screen + "\nwait 70\ncheck 140 " +
                  host::StateHash::Format(at140.Value()) + screen + "\nwait 10\nend 150 2\n");
}

TEST_F(SessionTest, ScriptsAndRecordingsAreCheckedBeforeTheGameStarts) {
    const struct {
        const char* name;
        std::string script;
        bool verify;
        std::string record;
        const char* says;
    } cases[] = {
        {"a bad line", "wait 1\nfly away\n", false, "", "in.script:2: unknown command 'fly'"},
        {"nothing to verify", "wait 1\n", true, "", "in.script has no checks to verify"},
        {"a recording cut before its end line", "wait 70\ncheck 70 1 2\nwait 7\n", true, "",
         "in.script: the recording is cut short: it has no end line"},
        {"a recording cut inside a wait", "wait 70\ncheck 70 1 2\nwait 7\nend 140 1\n", true, "",
         "in.script: the recording is cut short: its end line says 140 retraces and 1 checks, it holds 77 and 1"},
        {"a recording missing a check", "wait 70\nwait 70\nend 140 1\n", true, "",
         "in.script: the recording is cut short: its end line says 140 retraces and 1 checks, it holds 140 and 0"},
        {"a record that cannot be written", "wait 1\n", false, "/proc/version", "cannot write the record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        options_ = {};
        options_.filesDir = dir_;
        options_.input = Script(c.script);
        options_.verify = c.verify;
        options_.record = c.record;
        int status = -1;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(Start(false, &status));
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, host::kExitUsage);
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
}

TEST_F(SessionTest, PausedNothingRunsAndFastNothingWaits) {
    options_.record = dir_ + "/rec.script";
    ASSERT_TRUE(Start(true));
    EXPECT_EQ(Poll(1), host::kRunOn);
    // Paused at retrace 2: the poll holds it there until the player lets go.
    device_->pausedFor = 5;
    Bytes codes;
    EXPECT_EQ(Poll(2, codes), host::kRunOn);
    EXPECT_EQ(device_->holdPolls, 5);
    EXPECT_EQ(codes, Bytes{});
    // Then it goes on from now, one period at a time, the key typed meanwhile at the next retrace.
    const std::int64_t resumed = device_->now;
    device_->sleeps.clear();
    EXPECT_EQ(Poll(3, codes), host::kRunOn);
    EXPECT_EQ(codes, Bytes{0x1E});
    EXPECT_EQ(Poll(4), host::kRunOn);
    ASSERT_EQ(device_->sleeps.size(), 1u);
    EXPECT_EQ(device_->sleeps[0], resumed + host::RetraceStartNs(4) - host::RetraceStartNs(3));
    // Held fast, retraces come without a wait; let go, the pace starts from now again.
    device_->fast = true;
    device_->sleeps.clear();
    for (std::uint64_t k = 5; k <= 200; ++k) EXPECT_EQ(Poll(k), host::kRunOn);
    EXPECT_EQ(device_->sleeps.size(), 1u);  // retrace 5's, asked before the hold was seen
    device_->fast = false;
    EXPECT_EQ(Poll(201), host::kRunOn);
    const std::int64_t after = device_->now;
    device_->sleeps.clear();
    EXPECT_EQ(Poll(202), host::kRunOn);
    EXPECT_EQ(Poll(203), host::kRunOn);
    EXPECT_EQ(device_->sleeps,
              (std::vector<std::int64_t>{after + host::RetraceStartNs(203) - host::RetraceStartNs(202)}));
    // The recording has the key at its retrace, as if nothing had held the game.
    EXPECT_EQ(session_->Shutdown(host::kExitNormal), host::kExitNormal);
    EXPECT_NE(soruk_test::ReadFile(options_.record).find("wait 2\ndown a\n"), std::string::npos)
        << soruk_test::ReadFile(options_.record);
}

// The game's news goes to the device; its own error to whoever shows the
// player, once the window is gone, in the words the game printed.
TEST_F(SessionTest, TheGameTellsThePlayerThroughTheDeviceAndItsErrorOnceTheWindowIsClosed) {
    ASSERT_TRUE(Start(true));
    std::vector<std::string> told;
    bool closedFirst = false;
    session_->TellPlayer([&](const std::string& text) {
        told.push_back(text);
        closedFirst = device_->closed;
    });
    EXPECT_EQ(Poll(1), host::kRunOn);
    using Kind = host::Announcement::Kind;
    host::Announcement news;
    news.entry = {1, 3500, {}};
    news.rank = 2;
    for (const Kind kind : {Kind::SoundOff, Kind::SoundOn, Kind::NameEntry}) {
        news.kind = kind;
        session_->Event(news);
    }
    news.kind = Kind::Error;
    news.text = "Unable to load IMAGES\\INTRO.PCX";
    session_->Event(news);
    EXPECT_EQ(device_->announced, (std::vector<std::string>{"sound off", "sound on", "name 1 3500 (2)",
                                                            "error Unable to load IMAGES\\INTRO.PCX"}));
    EXPECT_TRUE(told.empty()) << "told before the game ended";
    EXPECT_EQ(session_->Shutdown(1), 1);
    EXPECT_EQ(told, std::vector<std::string>{"Error: Unable to load IMAGES\\INTRO.PCX"});
    EXPECT_TRUE(closedFirst) << "a box under the game's own window";
}

// A watched replay stands on its last picture once it is over: the player's
// keys start nothing on its scratch table, and closing the window ends it.
TEST_F(SessionTest, AWatchedReplayStandsAtItsEndUntilThePlayerClosesIt) {
    { std::ofstream(dir_ + "/watch.txt") << "wait 2\n"; }
    options_.input = dir_ + "/watch.txt";
    int made = -1;
    session_ = host::Session::Make(options_, {}, made);
    ASSERT_TRUE(session_);
    session_->Watch({1, 3500, "ANN"});
    auto device = std::make_unique<FakeDevice>(true);
    device_ = device.get();
    session_->Attach(std::move(device));
    device_->quitAfterHolds = 5;
    EXPECT_EQ(Poll(1), host::kRunOn);
    EXPECT_EQ(Poll(2), host::kRunOn);
    EXPECT_EQ(device_->watching, std::vector<std::string>{"ANN"});
    device_->keys = {0x39, 0xB9};  // Space, which would end a briefing
    EXPECT_EQ(Poll(3), host::kExitNormal) << "over, it ends when the player closes it";
    EXPECT_EQ(device_->watching, (std::vector<std::string>{"ANN", "ANN over"}));
    EXPECT_EQ(device_->holdPolls, 5);
}

// The run the player chose in the menu starts once this one is shut down
// (the window closed): an entry's replay, and after one watched from the
// menu a new game, whether it ended by Esc or stood its while at its end. A
// window closed ends the program, and Esc on a replay watched from the
// command line ends it as it always did.
TEST_F(SessionTest, TheRunChosenInTheMenuStartsOnceThisOneIsShutDown) {
    { std::ofstream(dir_ + "/watch.txt") << "wait 2\n"; }
    const struct {
        const char* what;
        bool watching, afterWatch;
        int quitAt;                 // the poll the player quits at (0: never; 3: once the replay is over)
        int watchLevel, watchRank;  // with it
        std::vector<std::pair<int, int>> started;
    } cases[] = {
        {"Watch in a game", false, false, 1, 2, 3, {{2, 3}}},
        {"the window closed in a game", false, false, 1, -1, 0, {}},
        {"a replay from the menu, over", true, true, 0, -1, 0, {{0, 0}}},
        {"a replay from the menu, Esc", true, true, 1, 0, 0, {{0, 0}}},
        {"a replay from the menu, over, then Esc", true, true, 3, 0, 0, {{0, 0}}},
        {"a replay from the menu, the window closed", true, true, 1, -1, 0, {}},
        {"a replay from the command line, Esc", true, false, 1, 0, 0, {}},
        {"a replay from the command line, Watch", true, false, 3, 4, 1, {{4, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options_.input = c.watching ? dir_ + "/watch.txt" : "";
        int made = -1;
        session_ = host::Session::Make(options_, {}, made);
        ASSERT_TRUE(session_);
        if (c.watching) session_->Watch({1, 3500, "ANN"});
        std::vector<std::pair<int, int>> started;
        bool closedFirst = false;
        session_->Relaunch(
            [&](int level, int rank) {
                started.emplace_back(level, rank);
                closedFirst = device_->closed;
            },
            c.afterWatch);
        auto device = std::make_unique<FakeDevice>(true);
        device_ = device.get();
        session_->Attach(std::move(device));
        device_->watchLevel = c.watchLevel;
        device_->watchRank = c.watchRank;
        if (c.quitAt == 3) device_->quitAfterHolds = 5;
        int status = host::kRunOn;
        for (std::uint64_t k = 1; k <= 3 && status == host::kRunOn; ++k) {
            device_->quit = static_cast<int>(k) == c.quitAt;
            status = Poll(k);
        }
        EXPECT_EQ(status, host::kExitNormal);
        EXPECT_TRUE(started.empty()) << "before the run is shut down";
        EXPECT_EQ(session_->Shutdown(status), host::kExitNormal);
        EXPECT_EQ(started, c.started);
        EXPECT_TRUE(started.empty() || closedFirst) << "started with the window still open";
        session_.reset();
    }
}

}  // namespace
