// The game's own frame (PlayFrame, as the level loop runs it) on a busy
// level-4 frame, beside the bare clear and copy of the frame buffer; and the
// headless game's speed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/state.h"
#include "soruk/game.h"
#include "tests/support/run.h"

namespace {

class BenchHost : public host::Host {
public:
    void Show(const host::Screen&) override {}
    int Poll(const host::Moment&, const host::Screen&, std::vector<std::uint8_t>&) override { return host::kRunOn; }
    void Speaker(std::int64_t, std::uint32_t) override {}
    void Mode(int) override {}
    bool Tracing() const override { return tracing; }
    void Trace(std::string_view line) override { bytes += line.size(); }
    // At the frame's poll: the state kept and put back, with the next frame
    // run ahead between when asked, as the session does.
    void Polled(const host::Moment&, host::Machine& machine) override {
        if (measure && !pc::StateParts(parts).empty()) failed = true;
        if (!keep) return;
        if (!machine.Keep(state).empty()) failed = true;
        if (runAhead) machine.RunAhead();
        if (!machine.PutBack(state).empty()) failed = true;
    }
    bool tracing = false;
    std::size_t bytes = 0;
    bool keep = false, runAhead = false, measure = false, failed = false;
    std::vector<std::uint8_t> state;
    std::vector<pc::StatePart> parts;
};

BenchHost* StartLevelFour() {
    static BenchHost* host = [] {
        // The generated art lies in the build directory.
        std::filesystem::current_path(SORUK_BUILD_DIR);
        auto h = std::make_unique<BenchHost>();
        BenchHost* raw = h.get();
        pc::PowerOn(std::move(h));
        InitGame();
        Level = 4;
        InitLevel();
        IsPlay = 1;
        return raw;
    }();
    return host;
}

// Everything in play: ten arrows, three targets, the auxiliary target, three
// explosions and the bow in its animation.
void ArmBusyFrame() {
    for (int i = 0; i < 10; ++i) {
        Sprite2D& a = Arrow[i];
        a.Active = 1;
        a.Pos.SetPoint(30 + 28 * i, 150 - 11 * i);
        a.VelocityY = -7;
        a.StartPoint.SetPoint(0, -static_cast<std::int32_t>(ArrowImage.OriginY));
        a.EndPoint.SetPoint(320, 200);
        a.ColMap = ArrowCollisionMap;
    }
    for (int k = 0; k < 3; ++k) {
        Sprite2D& t = NormalTarget[k];
        t.Active = 1;
        t.Pos.SetPoint(75 + 90 * k, 20 + 15 * k);
        t.StartPoint.SetPoint(-static_cast<std::int32_t>(NormalTargetImage.OriginX), 10);
        t.EndPoint.SetPoint(320 + static_cast<std::int32_t>(NormalTargetImage.OriginX), 60);
        t.VelocityX = 7;
        t.VelocityY = 2;
        t.ColMap = TargetCollisionMap;
    }
    Sprite2D& aux = AuxillaryTarget[0];
    aux.Active = 1;
    aux.SpriteSpec1 = 1;
    aux.Pos.SetPoint(250, 40);
    aux.StartPoint = NormalTarget[0].StartPoint;
    aux.EndPoint = NormalTarget[0].EndPoint;
    aux.VelocityX = -7;
    aux.ColMap = TargetCollisionMap;
    for (int z = 0; z < 3; ++z) {
        Explosion[z].Active = 1;
        Explosion[z].SpriteSpec1 = 5;
        Explosion[z].Pos.SetPoint(50 + 100 * z, 30);
    }
    IsShot = 1;
    NumberOfArrows = 400;
    IsPlay = 1;
}

void BM_BusyFrameLevel4(benchmark::State& state) {
    StartLevelFour()->tracing = false;
    for (auto _ : state) {
        ArmBusyFrame();
        PlayFrame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BusyFrameLevel4)->Repetitions(9)->ReportAggregatesOnly(true);

// The same with the trace line built and handed over.
void BM_BusyFrameLevel4Traced(benchmark::State& state) {
    StartLevelFour()->tracing = true;
    for (auto _ : state) {
        ArmBusyFrame();
        PlayFrame();
        benchmark::ClobberMemory();
    }
    StartLevelFour()->tracing = false;
}
BENCHMARK(BM_BusyFrameLevel4Traced)->Repetitions(9)->ReportAggregatesOnly(true);

// The same with the machine's state kept and put back at the frame's poll,
// and with the next frame run ahead between, as run-ahead does.
void BusyFrameWithState(benchmark::State& state, bool runAhead) {
    BenchHost* host = StartLevelFour();
    host->keep = true;
    host->runAhead = runAhead;
    for (auto _ : state) {
        ArmBusyFrame();
        PlayFrame();
        benchmark::ClobberMemory();
    }
    host->keep = host->runAhead = false;
    if (host->failed) state.SkipWithError("the state was not kept and put back");
    state.counters["state_bytes"] = static_cast<double>(host->state.size());
}
void BM_BusyFrameLevel4KeptAndPutBack(benchmark::State& state) {
    BusyFrameWithState(state, false);
}
BENCHMARK(BM_BusyFrameLevel4KeptAndPutBack)->Repetitions(9)->ReportAggregatesOnly(true);
void BM_BusyFrameLevel4RunAhead(benchmark::State& state) {
    BusyFrameWithState(state, true);
}
BENCHMARK(BM_BusyFrameLevel4RunAhead)->Repetitions(9)->ReportAggregatesOnly(true);

// What the state holds, part by part as the list names them, on the busy
// frame: printed once, beside the time a measuring pass takes.
void BM_StatePartsLevel4(benchmark::State& state) {
    BenchHost* host = StartLevelFour();
    host->measure = true;
    for (auto _ : state) {
        ArmBusyFrame();
        PlayFrame();
        benchmark::ClobberMemory();
    }
    host->measure = false;
    if (host->failed) return state.SkipWithError("the state's parts were not counted");
    std::size_t total = 0;
    for (const pc::StatePart& part : host->parts) total += part.bytes;
    state.counters["state_bytes"] = static_cast<double>(total);
    static bool printed = false;
    if (printed) return;
    printed = true;
    std::fprintf(stderr, "The machine's state at a poll in play (level 4), %zu bytes:\n", total);
    for (const pc::StatePart& part : host->parts) std::fprintf(stderr, "%8zu  %s\n", part.bytes, part.name.c_str());
}
BENCHMARK(BM_StatePartsLevel4);

// What arming the busy state alone costs, to take off the figures above.
void BM_ArmOnly(benchmark::State& state) {
    StartLevelFour();
    for (auto _ : state) {
        ArmBusyFrame();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ArmOnly)->Repetitions(9)->ReportAggregatesOnly(true);

// The floor of any frame: the play area cleared and the whole buffer copied.
void BM_ClearAndCopy(benchmark::State& state) {
    StartLevelFour();
    for (auto _ : state) {
        std::memset(ScrnBuf, 0, 54400);
        std::memcpy(Scrn, ScrnBuf, 64000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ClearAndCopy)->Repetitions(9)->ReportAggregatesOnly(true);

const char* const kIntro = "until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n";
const char* const kPass = "tap equals\nuntil getch\ntap enter\nuntil getch\ntap enter\nuntil play\n";

// Wall seconds of one headless run of the script, without a trace.
double TimedRun(const std::string& script, const std::vector<std::string>& args = {}) {
    soruk_test::RunOptions o;
    o.trace = false;
    o.extraArgs = args;
    const auto start = std::chrono::steady_clock::now();
    const auto r = soruk_test::RunGame(script, o);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::filesystem::remove_all(r.workdir);
    return took.count();
}

// Runs the real game headless; reports its retraces, its wall time, and its
// throughput without the start-up, which is measured apart as a run of the
// same script stopped at the first retrace (process, libraries, host, the
// script parsed, the game's first screen).
void RunHeadless(benchmark::State& state, const std::string& script) {
    long retraces = 0;
    {
        soruk_test::RunOptions o;
        const auto r = soruk_test::RunGame(script, o);
        if (r.status != 0 || r.trace.empty()) {
            state.SkipWithError(("the game ended with " + std::to_string(r.status) + ": " + r.err).c_str());
            return;
        }
        retraces = soruk_test::TraceInt(r.trace.back(), "retrace");
        std::filesystem::remove_all(r.workdir);
    }
    double seconds = 0;
    for (auto _ : state) {
        seconds = TimedRun(script);
        state.SetIterationTime(seconds);
    }
    // The least of a few: start-up is short and the machine's noise is not.
    double startup = TimedRun(script, {"--max-retraces", "1"});
    for (int i = 0; i < 4; ++i) startup = std::min(startup, TimedRun(script, {"--max-retraces", "1"}));
    state.counters["retraces"] = static_cast<double>(retraces);
    state.counters["startup_ms"] = startup * 1e3;
    state.counters["retraces_per_s"] = static_cast<double>(retraces) / std::max(1e-9, seconds - startup);
    state.counters["wall_s"] = seconds;
}

// A whole game: each level played with the bow drawn and the archer moving,
// then passed; the last table ends it.
void BM_HeadlessWholeGame(benchmark::State& state) {
    std::string script = kIntro;
    for (int level = 1; level <= 5; ++level) {
        script +=
            "down space\ndown right\nwait 300\nup right\ndown left\nwait 600\nup left\n"
            "down right\nwait 300\nup right\nup space\nwait 100\n";
        script += level < 5 ? kPass : "tap equals\nuntil getch\ntap enter\n";
    }
    RunHeadless(state, script);
}
BENCHMARK(BM_HeadlessWholeGame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Level 5 left to its clock (about 63 000 frames), then Esc.
void BM_HeadlessLevel5ToTheClock(benchmark::State& state) {
    std::string script = kIntro;
    for (int level = 1; level < 5; ++level) script += kPass;
    script += "wait 64000\nuntil getch\ntap esc\nuntil play\ntap esc\n";
    RunHeadless(state, script);
}
BENCHMARK(BM_HeadlessLevel5ToTheClock)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
