// The browser device: the page's canvas, keys and Web Audio on the page's
// clock. The page's side of each call lives in boot.js (the Soruk object) and
// the files beside it; the game runs on the browser's main thread and yields
// to it while it waits, at the session's poll points.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/create.h"
#include "host/device.h"
#include "host/media/capture.h"
#include "host/media/dac.h"
#include "host/media/speaker_timeline.h"
#include "host/replay/replays.h"
#include "host/session.h"

// clang-format off
EM_JS(int, soruk_option, (const char* name), { return Soruk.option(UTF8ToString(name)); });
EM_JS(void, soruk_present, (const std::uint8_t* rgba), { Soruk.present(rgba); });
EM_JS(void, soruk_mode, (int mode), { Soruk.mode(mode); });
EM_JS(int, soruk_take_keys, (std::uint8_t* out, int room), { return Soruk.takeKeys(out, room); });
EM_JS(int, soruk_take_next, (), { return Soruk.takeNext() ? 1 : 0; });
EM_JS(void, soruk_pads, (), { Soruk.pads(); });
EM_JS(int, soruk_holds, (), { return Soruk.holds(); });
EM_JS(int, soruk_hidden, (), { return Soruk.hidden() ? 1 : 0; });
EM_JS(int, soruk_audio_rate, (), { return Soruk.audioRate(); });
EM_JS(int, soruk_volume, (), { return Soruk.volume(); });
EM_JS(int, soruk_raw_speaker, (), { return Soruk.rawSpeaker() ? 1 : 0; });
EM_JS(void, soruk_audio, (const float* samples, int count), { Soruk.audio(samples, count); });
EM_JS(void, soruk_audio_rest, (int count), { Soruk.audioRest(count); });
EM_JS(void, soruk_trace, (const char* line, int length), { Soruk.trace(UTF8ToString(line, length)); });
EM_JS(int, soruk_wants_recording, (), { return Soruk.wantsRecording() ? 1 : 0; });
// A name is up to 20 bytes of a file's: each byte one character, as the table holds it.
EM_JS(void, soruk_announced, (const char* kind, unsigned level, double score, const char* name, int nameLength,
                              int rank, double mark, const char* text), {
  let bytes = "";
  for (let i = 0; i < nameLength; ++i) bytes += String.fromCharCode(HEAPU8[name + i]);
  Soruk.announced({ kind: UTF8ToString(kind), level, score, name: bytes, rank, mark, text: UTF8ToString(text) });
});
EM_JS(void, soruk_saved, (const char* kind, const char* path, int ok, const char* why), {
  Soruk.saved({ kind: UTF8ToString(kind), path: UTF8ToString(path), ok: ok !== 0, why: UTF8ToString(why) });
});
EM_JS(void, soruk_hold, (const char* name), { Soruk.hold(UTF8ToString(name)); });
EM_JS(int, soruk_holding, (), { return Soruk.holding() ? 1 : 0; });
EM_JS(void, soruk_ready, (), { Soruk.ready(); });
EM_JS(void, soruk_waiting, (int waiting), { Soruk.waiting(waiting !== 0); });
EM_JS(void, soruk_in_play, (int inPlay), { Soruk.inPlay(inPlay !== 0); });
EM_JS(void, soruk_watch_over, (), { Soruk.watchOver(); });
EM_JS(int, soruk_scores_lock, (), { return Soruk.lockScores() ? 1 : 0; });
EM_JS(int, soruk_scores_current, (), { return Soruk.scoresCurrent() ? 1 : 0; });
EM_JS(void, soruk_scores_release, (), { Soruk.releaseScores(); });
EM_JS(void, soruk_scores_store, (), { Soruk.storeScores(); });
EM_JS(void, soruk_launched, (double largestScoreFile), { Soruk.launched(largestScoreFile); });
EM_JS(void, soruk_end, (), { Soruk.end(); });
EM_JS(char*, soruk_input_name, (), { return allocateUTF8(Soruk.inputName()); });
// clang-format on

namespace host {
namespace {

constexpr double kFastSliceMs = 25;     // a fast replay yields to the page this often
constexpr unsigned kNapMs = 50;         // polling a hidden or held page
constexpr double kScoresWaitMs = 1500;  // the longest wait for the shared score file
constexpr const char* kInputPath = "/soruk-input.txt";
constexpr const char* kRecordPath = "/soruk-keys.txt";

const char* KindName(Announcement::Kind kind) {
    switch (kind) {
        case Announcement::Kind::LevelPassed:
            return "levelPassed";
        case Announcement::Kind::LevelFailed:
            return "levelFailed";
        case Announcement::Kind::NameEntry:
            return "nameEntry";
        case Announcement::Kind::NameEntered:
            return "nameEntered";
        case Announcement::Kind::Entry:
            return "entry";
        case Announcement::Kind::Dropped:
            return "dropped";
        case Announcement::Kind::TableReading:
            return "tableReading";
        case Announcement::Kind::TableRead:
            return "tableRead";
        case Announcement::Kind::SoundOn:
            return "soundOn";
        case Announcement::Kind::SoundOff:
            return "soundOff";
        case Announcement::Kind::Error:
            return "error";
    }
    return "";
}

class WebDevice final : public Device {
public:
    WebDevice()
        : fast_(soruk_option("fast") != 0),
          hold_(soruk_option("hold") != 0),
          cone_(soruk_raw_speaker() == 0),
          tracing_(fast_ || soruk_option("trace") != 0) {}

    // A fast replay is the headless run in a tab.
    bool Live() const override { return !fast_; }

    std::int64_t NowNs() override { return static_cast<std::int64_t>(emscripten_get_now() * 1e6); }

    // A hidden page stops the game; the session's pacing carries on from
    // where it was when the page shows again, as after any stall.
    void SleepUntil(std::int64_t wallNs) override {
        for (;;) {
            if (soruk_hidden()) {
                while (soruk_hidden()) emscripten_sleep(kNapMs);
                return;
            }
            const double ms = double(wallNs - NowNs()) / 1e6;
            if (ms < 1) return;
            emscripten_sleep(static_cast<unsigned>(ms));
        }
    }

    void Poll(const Moment& moment, const Screen& screen, DeviceInput& input) override {
        // The game's table work runs between two polls: its write is stored
        // and the other tabs may have the file again.
        FinishTableWork();
        if (!ready_ && moment.waitingForKey && mode_ == 0x13) {
            ready_ = true;
            soruk_ready();
        }
        if (moment.waitingForKey != waiting_) {
            waiting_ = moment.waitingForKey;
            soruk_waiting(waiting_);
        }
        // A game under way: the page asks before it leaves it for a replay.
        if (moment.atRetrace && !input.holding && moment.gameKeyboard != inPlay_) {
            inPlay_ = moment.gameKeyboard;
            soruk_in_play(inPlay_);
        }
        if (fast_) {
            Slice(screen);
            return;
        }
        const int holds = soruk_holds();
        input.paused = (holds & 1) != 0;
        input.fast = (holds & 2) != 0;
        input.saveRecording = soruk_wants_recording() != 0;
        // Held by the session: only the player's requests; the keys stay
        // queued on the page for the retrace that follows.
        if (input.holding || !moment.atRetrace) return;
        if (input.fast != rushing_) {
            rushing_ = input.fast;
            if (!rushing_ && screen.mode == 0x13) Present(screen);
        }
        if (rushing_) {
            speaker_.reset();  // unpaced: no sound
            Slice(screen);
        } else {
            Sound(moment.timeNs);
        }
        // Keys go in at retrace starts only, the points a recorded script can
        // name, so that its replay meets the same program state. The pads are
        // read here too, once a retrace, into the same queue as the keys.
        soruk_pads();
        std::uint8_t typed[256];
        const int count = soruk_take_keys(typed, static_cast<int>(sizeof typed));
        const bool next = soruk_take_next() != 0;
        if (input.replaying) return;
        input.scanCodes.insert(input.scanCodes.end(), typed, typed + count);
        // A tap or a pad's other buttons go on wherever the game waits for a
        // key, as Enter does; in play they do nothing.
        if (next && moment.waitingForKey && !moment.gameKeyboard)
            input.scanCodes.insert(input.scanCodes.end(), {0x1C, 0x9C});
    }

    void Show(const Screen& screen, std::uint64_t) override {
        if (screen.mode == 0x13 && !fast_ && !rushing_) Present(screen);
    }

    void Mode(int mode) override {
        mode_ = mode;
        soruk_mode(mode);
    }

    void Speaker(std::int64_t timeNs, std::int64_t, std::uint32_t divisor) override {
        divisor_ = divisor;
        if (speaker_) speaker_->Change(timeNs, divisor, Collect());
    }

    // The page takes its own pictures of the canvas: with hold, the game
    // stands still on this screen until the page says go on.
    bool Picture(const std::string& name, const Screen& screen, std::string&) override {
        if (!hold_) return true;
        Present(screen);
        soruk_hold(name.c_str());
        while (soruk_holding()) emscripten_sleep(kNapMs);
        return true;
    }

    bool Tracing() const override { return tracing_; }
    void Trace(std::string_view line) override { soruk_trace(line.data(), static_cast<int>(line.size())); }

    // The game reads its table right after a level passed, and reads it
    // again and writes it right after the name entry: the score file must
    // then be the one every tab last stored, and stays locked until this
    // tab's write is stored. No tab waits on a player typing a name.
    // A replay watched is over: the page goes on to a new game.
    void Watching(const TableEntry&, bool over) override {
        if (over) soruk_watch_over();
    }
    void Announced(const Announcement& news) override {
        // The table's bytes are the recording's business, not the page's.
        if (news.kind == Announcement::Kind::TableReading || news.kind == Announcement::Kind::TableRead) return;
        soruk_announced(KindName(news.kind), news.entry.level, static_cast<double>(news.entry.score),
                        news.entry.name.data(), static_cast<int>(news.entry.name.size()), news.rank,
                        static_cast<double>(news.mark), news.text.c_str());
        switch (news.kind) {
            case Announcement::Kind::LevelPassed:
            case Announcement::Kind::NameEntered:
                CurrentScores();
                tableWork_ = true;
                break;
            case Announcement::Kind::NameEntry:
                soruk_scores_release();
                tableWork_ = false;
                break;
            default:
                break;
        }
    }

    // Each entry's replay goes into the page's storage as it is kept, and out
    // as it is removed; the keys played are downloaded.
    void Saved(const SavedFile& file) override {
        const char* kind = file.kind == SavedFile::Kind::Replay          ? "replay"
                           : file.kind == SavedFile::Kind::ReplayRemoved ? "replayRemoved"
                           : file.kind == SavedFile::Kind::Recording     ? "recording"
                                                                         : nullptr;
        if (kind != nullptr) soruk_saved(kind, file.path.c_str(), file.ok ? 1 : 0, file.why.c_str());
    }

    // The page learns the exit status from the runtime's exit; the keys
    // played stay in kRecordPath for its button.
    void Close() override {
        FinishTableWork();
        soruk_end();
    }

private:
    SpeakerTimeline::Sink Collect() {
        return [this](const float* samples, std::size_t n) {
            samples_.insert(samples_.end(), samples, samples + n);
            return true;
        };
    }

    // The score file in memory made the one all tabs share, under the page's
    // lock. A page that cannot lock or read goes on after a while with the
    // file it has.
    void CurrentScores() {
        if (soruk_scores_lock() == 0) return;
        const double until = emscripten_get_now() + kScoresWaitMs;
        while (soruk_scores_current() == 0 && emscripten_get_now() < until) emscripten_sleep(1);
    }

    // The table is read (no entry) or written: the page stores the file if it
    // changed and lets the lock go once it is stored.
    void FinishTableWork() {
        if (!tableWork_) return;
        tableWork_ = false;
        soruk_scores_store();
    }

    // Unpaced, the page still gets its turn every slice: its keys, and the
    // newest picture at its own refresh.
    void Slice(const Screen& screen) {
        if (emscripten_get_now() - sliceStart_ <= kFastSliceMs) return;
        if (screen.mode == 0x13) Present(screen);
        emscripten_sleep(0);
        sliceStart_ = emscripten_get_now();
    }
    // The sound is rendered in virtual time up to each retrace and queued on the page.
    void Sound(std::int64_t timeNs) {
        const int rate = soruk_audio_rate();
        if (rate <= 0) {
            speaker_.reset();
            return;
        }
        const int volume = soruk_volume();
        const bool cone = soruk_raw_speaker() == 0;
        if (!speaker_ || speaker_->SampleRate() != rate || volume != volume_ || cone != cone_) {
            cone_ = cone;
            speaker_ = std::make_unique<SpeakerTimeline>(rate, cone_, volume);
            speaker_->Change(timeNs, divisor_, Collect());
            speaker_->Start(timeNs);
            volume_ = volume;
            return;
        }
        speaker_->RenderTo(timeNs, Collect());
        // Silence is only time passing: the page makes no sound of it.
        const bool silent = std::all_of(samples_.begin(), samples_.end(), [](float v) { return v == 0.0f; });
        if (silent)
            soruk_audio_rest(static_cast<int>(samples_.size()));
        else
            soruk_audio(samples_.data(), static_cast<int>(samples_.size()));
        samples_.clear();
    }

    // Only a picture that differs from the last one goes to the page, which
    // draws the newest at its display's refresh.
    void Present(const Screen& screen) {
        if (presented_ && std::memcmp(lastVram_.data(), screen.vram, kScreenBytes) == 0 &&
            std::memcmp(lastDac_.data(), screen.dac, kDacBytes) == 0)
            return;
        presented_ = true;
        std::memcpy(lastVram_.data(), screen.vram, kScreenBytes);
        std::memcpy(lastDac_.data(), screen.dac, kDacBytes);
        // A canvas takes the bytes R, G, B, A: 0xAABBGGRR on this little-endian machine.
        std::array<std::uint32_t, 256> colour = DacArgb(screen.dac);
        for (std::uint32_t& c : colour) c = (c & 0xFF00FF00u) | (c >> 16 & 0xFFu) | (c & 0xFFu) << 16;
        for (int p = 0; p < kScreenBytes; ++p) rgba_[p] = colour[screen.vram[p]];
        soruk_present(reinterpret_cast<const std::uint8_t*>(rgba_.data()));
    }

    const bool fast_;
    const bool hold_;
    bool cone_;
    const bool tracing_;
    bool rushing_ = false;  // the player holds fast-forward
    bool presented_ = false;
    std::vector<std::uint8_t> lastVram_ = std::vector<std::uint8_t>(kScreenBytes);
    std::vector<std::uint8_t> lastDac_ = std::vector<std::uint8_t>(kDacBytes);
    int mode_ = 0x03;
    bool ready_ = false;
    bool waiting_ = false;
    bool inPlay_ = false;
    bool tableWork_ = false;  // the game reads or writes its table until the next poll
    double sliceStart_ = 0;
    std::vector<std::uint32_t> rgba_ = std::vector<std::uint32_t>(kScreenBytes);
    std::unique_ptr<SpeakerTimeline> speaker_;
    std::uint32_t divisor_ = 0;
    int volume_ = -1;
    std::vector<float> samples_;
};

// What the page asks of the game's files: the launch, kept for the exports
// below (never freed: the page may still list the tables after the exit).
const Launch* launched = nullptr;

// A string as JSON, each byte one character (a file's name may hold any byte).
void AppendJson(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

char* Copy(const std::string& text) {
    char* out = static_cast<char*>(std::malloc(text.size() + 1));
    if (out != nullptr) std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

// The browser makes no videos: the page records keys, and a native run makes
// the video from them.
std::unique_ptr<MediaSink> MakeEncoder(const CaptureSettings&, std::string& error) {
    error = "videos are made by the native game (soruk --headless --input KEYS --capture FILE)";
    return nullptr;
}

// The page is the command line, and it always asks for a game: its options
// are read by the page, and an input script named there (or a shared replay)
// has been put in kInputPath before the game starts. The score file stays in
// the game's current directory, which the page keeps.
std::optional<Launch> ReadCommandLine(int, char**, int& status) {
    status = kExitNormal;
    return Launch{};
}

// A replay that brings its own score file plays on it, never on the player's.
std::unique_ptr<Host> Create(const Launch& launch, int& status, std::string& filesDir) {
    SessionOptions options;
    options.filesDir = launch.filesDir;
    options.verify = soruk_option("verify") != 0;  // a shared replay, proved as --verify does
    options.record = kRecordPath;                  // the page's "keys played" button
    options.runAhead = soruk_option("runahead") != 0;
    Presentation presentation;
    presentation.speaker = soruk_raw_speaker() != 0 ? SpeakerModel::Raw : SpeakerModel::Cone;
    std::string name;
    if (soruk_option("input") != 0) {
        char* url = soruk_input_name();
        name = url;
        std::free(url);
        options.input = kInputPath;
    }
    auto session = Session::Make(options, presentation, status, name);
    if (!session) return nullptr;
    // A replay watched in real time (#watch=) ends at its end, not on the player's keys.
    if (soruk_option("watch") != 0) session->Watch({});
    filesDir = session->FilesDirectory();
    session->Attach(std::make_unique<WebDevice>());
    if (launched == nullptr) launched = new Launch(launch);
    soruk_launched(static_cast<double>(kLargestScoreFile));
    return session;
}

}  // namespace host

// What the page asks of the game's own reader, which the page never
// duplicates. Neither sleeps: the page may call them while the game waits.
extern "C" {

// Every entry of the player's tables with its replay's file name, as JSON:
// [{"level":1,"rank":1,"name":"BOB","score":3500,"replay":"L1-....txt"|null}, ...].
// The page frees it.
EMSCRIPTEN_KEEPALIVE char* soruk_tables() {
    std::string json = "[";
    if (host::launched != nullptr && host::launched->scores.read != nullptr) {
        for (const host::Listed& e : host::ListTables(host::launched->filesDir, host::launched->scores)) {
            if (json.size() > 1) json += ',';
            json +=
                "{\"level\":" + std::to_string(e.entry.level) + ",\"rank\":" + std::to_string(e.rank) + ",\"name\":";
            host::AppendJson(json, e.entry.name);
            json += ",\"score\":" + std::to_string(e.entry.score) + ",\"replay\":";
            const std::size_t slash = e.replay.find_last_of('/');
            if (e.replay.empty())
                json += "null";
            else
                host::AppendJson(json, slash == std::string::npos ? e.replay : e.replay.substr(slash + 1));
            json += '}';
        }
    }
    json += ']';
    return host::Copy(json);
}

// What is wrong with these bytes as a score file; empty when the game could
// have written them. The page frees it.
EMSCRIPTEN_KEEPALIVE char* soruk_score_fault(const char* bytes, int length) {
    if (host::launched == nullptr || host::launched->scores.fault == nullptr)
        return host::Copy("the game is not running");
    return host::Copy(host::launched->scores.fault(std::string(bytes, static_cast<std::size_t>(length))));
}
}
