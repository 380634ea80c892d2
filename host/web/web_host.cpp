// The browser host: the page's canvas, keys and Web Audio, paced against the
// page's clock. The page's side of each call lives in page.js (the Soruk
// object); the game runs on the browser's main thread and yields to it while
// it waits, at the host's poll points.
#include <emscripten.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/create.h"
#include "host/host.h"
#include "host/media/dac.h"
#include "host/media/speaker_synth.h"
#include "host/options.h"
#include "host/pacing.h"
#include "host/replay/script.h"

// clang-format off
EM_JS(int, soruk_option, (const char* name), { return Soruk.option(UTF8ToString(name)); });
EM_JS(void, soruk_present, (const std::uint8_t* rgba), { Soruk.present(rgba); });
EM_JS(void, soruk_mode, (int mode), { Soruk.mode(mode); });
EM_JS(int, soruk_take_keys, (std::uint8_t* out, int room), { return Soruk.takeKeys(out, room); });
EM_JS(int, soruk_hidden, (), { return Soruk.hidden() ? 1 : 0; });
EM_JS(int, soruk_audio_rate, (), { return Soruk.audioRate(); });
EM_JS(int, soruk_volume, (), { return Soruk.volume(); });
EM_JS(void, soruk_audio, (const float* samples, int count), { Soruk.audio(samples, count); });
EM_JS(void, soruk_trace, (const char* line, int length), { Soruk.trace(UTF8ToString(line, length)); });
EM_JS(int, soruk_wants_recording, (), { return Soruk.wantsRecording() ? 1 : 0; });
EM_JS(void, soruk_recording, (const char* path), { Soruk.recording(UTF8ToString(path)); });
EM_JS(void, soruk_hold, (const char* name), { Soruk.hold(UTF8ToString(name)); });
EM_JS(int, soruk_holding, (), { return Soruk.holding() ? 1 : 0; });
EM_JS(void, soruk_ready, (), { Soruk.ready(); });
EM_JS(void, soruk_waiting, (int waiting), { Soruk.waiting(waiting !== 0); });
EM_JS(void, soruk_end, (), { Soruk.end(); });
EM_JS(char*, soruk_input_name, (), { return allocateUTF8(Soruk.inputName()); });
// clang-format on

namespace host {
namespace {

// This late, catching up would only race.
constexpr double kStallMs = static_cast<double>(Pacer::kStallNs) / 1e6;
constexpr double kFastSliceMs = 25;  // a fast replay yields to the page this often
constexpr double kNapMs = 50;        // polling a hidden or held page
const std::uint64_t kMaxRetraces = Options{}.maxRetraces;
constexpr const char* kInputPath = "/soruk-input.txt";
constexpr const char* kRecordPath = "/soruk-keys.txt";

class WebHost final : public Host {
public:
    WebHost()
        : fast_(soruk_option("fast") != 0),
          hold_(soruk_option("hold") != 0),
          cone_(soruk_option("raw") == 0),
          tracing_(fast_ || soruk_option("trace") != 0) {}

    void Replay(Script script) { player_ = std::make_unique<ScriptPlayer>(std::move(script)); }

    void Show(const Screen& screen) override {
        if (screen.mode != 0x13 || fast_) return;
        Present(screen);
    }

    int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) override {
        if (!ready_ && moment.waitingForKey && mode_ == 0x13) {
            ready_ = true;
            soruk_ready();
        }
        if (moment.waitingForKey != waiting_) {
            waiting_ = moment.waitingForKey;
            soruk_waiting(waiting_);
        }
        return fast_ ? PollFast(moment, screen, scanCodes) : PollLive(moment, screen, scanCodes);
    }

    void Speaker(std::int64_t timeNs, std::uint32_t divisor) override {
        divisor_ = divisor;
        if (synth_) changes_.push_back({timeNs, divisor});
    }

    void Mode(int mode) override {
        mode_ = mode;
        soruk_mode(mode);
    }

    bool Tracing() const override { return tracing_; }
    void Trace(std::string_view line) override { soruk_trace(line.data(), static_cast<int>(line.size())); }

    // The page learns the exit status from the runtime's exit. The keys
    // played are kept for the page's button; no file of the game's is ours.
    int Shutdown(int status) override {
        if (ended_) return status;
        ended_ = true;
        recorder_.Save(kRecordPath);
        soruk_end();
        return status;
    }

private:
    struct Change {
        std::int64_t timeNs;
        std::uint32_t divisor;
    };

    // As fast as the CPU goes, keys from the script only: the headless run's rules.
    int PollFast(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
        if (moment.atRetrace && moment.retrace > kMaxRetraces) {
            std::fprintf(stderr, "soruk: stopped after %llu retraces\n", static_cast<unsigned long long>(kMaxRetraces));
            return kExitMaxRetraces;
        }
        const double now = emscripten_get_now();
        if (now - sliceStart_ > kFastSliceMs) {
            if (screen.mode == 0x13) Present(screen);
            emscripten_sleep(0);
            sliceStart_ = emscripten_get_now();
        }
        if (player_) Step(moment, screen, scanCodes);
        if (moment.waitingForKey && scanCodes.empty() && (!player_ || player_->Finished())) {
            std::fputs("soruk: the input script ended while the game waits for a key\n", stderr);
            return kExitScriptEnded;
        }
        return kRunOn;
    }

    int PollLive(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
        if (moment.atRetrace) {
            Pace(moment.timeNs);
            Sound(moment.timeNs);
        }
        const std::size_t first = scanCodes.size();
        // Keys go in at retrace starts only, the points a recorded script can
        // name, so that its replay meets the same program state.
        std::uint8_t typed[256];
        const int count = moment.atRetrace ? soruk_take_keys(typed, static_cast<int>(sizeof typed)) : 0;
        if (player_ && !player_->Finished())
            Step(moment, screen, scanCodes);  // the player's keys are dropped until the replay is over
        else
            scanCodes.insert(scanCodes.end(), typed, typed + count);
        // A replay counts its first wait from its first poll point: so does the record.
        if (!polled_) firstRetrace_ = moment.retrace;
        polled_ = true;
        for (std::size_t i = first; i < scanCodes.size(); ++i)
            recorder_.Key(moment.retrace - firstRetrace_, scanCodes[i], !moment.atRetrace);
        if (soruk_wants_recording() && recorder_.Save(kRecordPath)) soruk_recording(kRecordPath);
        return kRunOn;
    }

    void Step(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
        shots_.clear();
        player_->Step(moment, scanCodes, shots_);
        if (!hold_) return;
        // The page takes its own picture of the canvas: the game stands still
        // on this screen until it says go on.
        for (const std::string& name : shots_) {
            Present(screen);
            soruk_hold(name.c_str());
            while (soruk_holding()) emscripten_sleep(static_cast<unsigned>(kNapMs));
            Resync(moment.timeNs);
        }
    }

    // ---- time

    double WallOf(std::int64_t timeNs) const { return wallStartMs_ + double(timeNs - virtualStartNs_) / 1e6; }

    void Resync(std::int64_t timeNs) {
        wallStartMs_ = emscripten_get_now();
        virtualStartNs_ = timeNs;
        clockStarted_ = true;
        sliceStart_ = wallStartMs_;
    }

    // Waits for the retrace's deadline on the page's clock. A hidden page
    // stops the game; it goes on from where it was when the page shows again.
    void Pace(std::int64_t timeNs) {
        if (!clockStarted_) Resync(timeNs);
        for (;;) {
            if (soruk_hidden()) {
                while (soruk_hidden()) emscripten_sleep(static_cast<unsigned>(kNapMs));
                Resync(timeNs);
                return;
            }
            const double deadline = WallOf(timeNs);
            const double now = emscripten_get_now();
            if (now - deadline > kStallMs) {
                Resync(timeNs);  // a stalled page carries on from now
                return;
            }
            if (deadline - now < 1) return;
            emscripten_sleep(static_cast<unsigned>(deadline - now));
        }
    }

    // ---- sound: rendered in virtual time up to each retrace, queued on the page

    void Sound(std::int64_t timeNs) {
        const int rate = soruk_audio_rate();
        if (rate <= 0) {
            synth_.reset();
            changes_.clear();
            return;
        }
        const int volume = soruk_volume();
        if (!synth_ || synth_->SampleRate() != rate || volume != volume_) {
            synth_ = std::make_unique<SpeakerSynth>(rate, cone_, volume);
            synth_->SetDivisor(divisor_);
            volume_ = volume;
            audioStartNs_ = timeNs;
            rendered_ = 0;
            changes_.clear();
            return;
        }
        for (const Change& c : changes_) {
            RenderTo(SampleAt(c.timeNs));
            synth_->SetDivisor(c.divisor);
        }
        changes_.clear();
        RenderTo(SampleAt(timeNs));
        if (!samples_.empty()) soruk_audio(samples_.data(), static_cast<int>(samples_.size()));
        samples_.clear();
    }

    std::int64_t SampleAt(std::int64_t timeNs) const {
        return (timeNs - audioStartNs_) * synth_->SampleRate() / 1'000'000'000;
    }

    void RenderTo(std::int64_t sample) {
        if (sample <= rendered_) return;
        const std::size_t n = static_cast<std::size_t>(sample - rendered_);
        const std::size_t at = samples_.size();
        samples_.resize(at + n);
        synth_->Render(samples_.data() + at, n);
        rendered_ = sample;
    }

    // ---- picture

    void Present(const Screen& screen) {
        // A canvas takes the bytes R, G, B, A: 0xAABBGGRR on this little-endian machine.
        std::array<std::uint32_t, 256> colour = DacArgb(screen.dac);
        for (std::uint32_t& c : colour) c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
        for (int p = 0; p < kScreenBytes; ++p) rgba_[p] = colour[screen.vram[p]];
        soruk_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()));
    }

    const bool fast_;
    const bool hold_;
    const bool cone_;
    const bool tracing_;
    int mode_ = 0x03;
    bool ready_ = false;
    bool waiting_ = false;
    bool ended_ = false;

    std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(kScreenBytes);

    bool clockStarted_ = false;
    double wallStartMs_ = 0;
    std::int64_t virtualStartNs_ = 0;
    double sliceStart_ = 0;

    std::unique_ptr<SpeakerSynth> synth_;
    std::uint32_t divisor_ = 0;
    int volume_ = -1;
    std::int64_t audioStartNs_ = 0;
    std::int64_t rendered_ = 0;
    std::vector<Change> changes_;
    std::vector<float> samples_;

    std::unique_ptr<ScriptPlayer> player_;
    std::vector<std::string> shots_;
    ScriptRecorder recorder_;
    bool polled_ = false;
    std::uint64_t firstRetrace_ = 0;
};

}  // namespace

// The page is the command line: its options are read by page.js, and an input
// script named there has been fetched to kInputPath before the game starts.
// The score file stays in the game's current directory, which page.js keeps.
std::unique_ptr<Host> Create(int, char**, int& status, std::string* filesDir) {
    if (filesDir != nullptr) filesDir->clear();
    auto web = std::make_unique<WebHost>();
    if (soruk_option("input") != 0) {
        Script script;
        std::string error;
        char* name = soruk_input_name();
        const std::string url = name;
        std::free(name);
        std::ifstream in(kInputPath, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in) error = url + ": cannot fetch the input script";
        if (!in || !ParseScript(text.str(), url, script, error)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            status = kExitUsage;
            return nullptr;
        }
        web->Replay(std::move(script));
    }
    status = 0;
    return web;
}

}  // namespace host
