#include "host/session.h"

#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "host/atomic_file.h"
#include "host/create.h"
#include "host/media/capture.h"
#include "host/media/capture_thread.h"
#include "host/platform.h"
#include "host/process.h"
#include "host/replay/replays.h"

namespace fs = std::filesystem;

namespace host {
namespace {
volatile std::sig_atomic_t endRequested = 0;  // the signal that asked, or 0

constexpr std::int64_t kNapNs = 20'000'000;        // between polls of a device while the game is held
constexpr std::int64_t kStandsNs = 3'000'000'000;  // a replay watched from the menu, over, before a new game

const char* SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "interrupt";
        case SIGTERM:
            return "terminate";
#ifdef SIGHUP
        case SIGHUP:
            return "hang-up";
#endif
        default:
            return "a signal";
    }
}

SavedFile Made(SavedFile::Kind kind, const std::string& path) {
    return {kind, path, true, {}};
}

SavedFile Failed(SavedFile::Kind kind, const std::string& path, const std::string& why) {
    return {kind, path, false, why};
}

// A replay's own score file holds these bytes now. Written in place: the game
// may hold the file open, unlocked, across the name entry. False with errno.
bool PutScores(const std::string& dir, const std::string& bytes) {
    const std::string path = (PathOf(dir) / kScoreFile).string();
    std::FILE* file = OpenFile(path, "r+b");
    if (file == nullptr) file = OpenFile(path, "w+b");
    if (file == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0 &&
                         TruncateFile(file, static_cast<long>(bytes.size())) == 0;
    return std::fclose(file) == 0 && written;
}

// A shot may go where nothing is, or over a PNG picture; never over a file
// of another kind (what is not a regular file the picture's writer refuses).
bool MayHoldPicture(const std::string& file, std::string& why) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(PathOf(file), ec))) return true;
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    unsigned char head[8] = {};
    std::FILE* f = OpenFile(file, "rb");
    const bool png = f != nullptr && std::fread(head, 1, 8, f) == 8 && std::memcmp(head, kPng, 8) == 0;
    if (f != nullptr) std::fclose(f);
    if (!png) why = "it is there and is not a picture";
    return png;
}

// Whether two names are one file: the same path once made absolute and plain,
// or one file already there under both.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec)) return true;
    return fs::absolute(a, ec).lexically_normal() == fs::absolute(b, ec).lexically_normal();
}
}  // namespace

void Session::RequestEnd(int signal) {
    endRequested = signal;
}

Session::Session(const SessionOptions& options, const Presentation& presentation)
    : options_(options), presentation_(presentation) {}

Session::~Session() {
    if (trace_ != nullptr) std::fclose(trace_);
    std::error_code ec;
    if (!privateDir_.empty()) fs::remove_all(privateDir_, ec);
}

std::unique_ptr<Session> Session::Make(const SessionOptions& options, const Presentation& presentation, int& status,
                                       const std::string& scriptName) {
    std::unique_ptr<Session> session(new Session(options, presentation));
    if (!options.input.empty()) {
        Script script;
        std::string error;
        if (!LoadScript(options.input, script, error, scriptName)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            status = kExitUsage;
            return nullptr;
        }
        if (const std::string why = options.verify ? script.Unverifiable() : std::string(); !why.empty()) {
            std::fprintf(stderr, "soruk: %s\n", why.c_str());
            status = kExitUsage;
            return nullptr;
        }
        // A recording states the score file its game started with: the
        // replay gets that one, in a directory of its own, so that the
        // player's table neither changes its course nor is changed by it.
        // One that does not say (cut, or from the first version) gets an
        // empty table of its own.
        const bool recorded = script.IsRecording();
        std::optional<std::string> scores = script.StartingScores();
        if (!scores && recorded) {
            std::fprintf(stderr, "soruk: %s states no score file: it plays on an empty table of its own\n",
                         script.name.c_str());
            scores.emplace();
        }
        if (scores) {
            std::error_code ec;
            std::string dir = (fs::temp_directory_path(ec) / "soruk-replay-XXXXXX").string();
            if (::mkdtemp(dir.data()) == nullptr) {
                std::fprintf(stderr, "soruk: no place for the replay's own score file: %s\n", std::strerror(errno));
                status = kExitError;
                return nullptr;
            }
            session->privateDir_ = session->filesDir_ = dir;
            if (!scores->empty() && !PutScores(dir, *scores)) {
                std::fprintf(stderr, "soruk: no place for the replay's own score file: %s\n", std::strerror(errno));
                status = kExitError;
                return nullptr;
            }
        }
        session->recordedScript_ = recorded;
        // How far a long run has come goes to a terminal only: the script's
        // shape is read for it then alone.
        if (Progress::Wanted(stderr)) {
            const Script::Shape shape = script.Describe();
            if (shape.ended) session->runLength_ = std::min(shape.end.count, options.maxRetraces);
        }
        session->player_.emplace(std::move(script));
        if (session->player_->Checking() && session->player_->HashesAsTheHost())
            session->player_->ShareHash(session->hash_);
    }
    session->hashing_ = session->Recording() ||
                        (session->player_ && session->player_->Checking() && session->player_->HashesAsTheHost());
    if (session->privateDir_.empty()) session->filesDir_ = options.filesDir;
    {
        // The score file as the game will find it, stated in any recording
        // and counted in its checks.
        const std::string scores = ReadScoreFile(session->filesDir_);
        session->recorder_.StartingScores(scores);
        session->hash_.Add(scores);
    }
    // Found out now rather than after a whole game has been played.
    if (std::string why; !options.record.empty() && !CanWriteAtomically(options.record, why)) {
        std::fprintf(stderr, "soruk: cannot write the record %s: %s\n", options.record.c_str(), why.c_str());
        status = kExitUsage;
        return nullptr;
    }
    if (!options.trace.empty()) {
        session->trace_ = OpenFile(options.trace, "wb");
        if (session->trace_ == nullptr) {
            std::fprintf(stderr, "soruk: cannot write the trace %s: %s\n", options.trace.c_str(), std::strerror(errno));
            status = kExitUsage;
            return nullptr;
        }
    }
    if (!options.capture.empty() && !options.wav.empty() && SameFile(options.capture, options.wav)) {
        std::fprintf(stderr, "soruk: --capture and --wav both name %s: the video and its sound need a file each\n",
                     options.wav.c_str());
        status = kExitUsage;
        return nullptr;
    }
    if (!options.capture.empty() || !options.wav.empty()) {
        CaptureSettings settings;
        settings.video = options.capture;
        settings.wav = options.wav;
        settings.scale = options.captureScale;
        settings.encoders = options.captureEncoders;
        settings.squarePixels = presentation.squarePixels;
        settings.cone = presentation.speaker == SpeakerModel::Cone;
        settings.volume = presentation.mute ? 0 : presentation.volume;
        session->capture_ = std::make_unique<Capture>();
        std::string error;
        if (!session->capture_->Open(settings, error)) {
            std::fprintf(stderr, "soruk: %s\n", error.c_str());
            status = kExitCaptureFailed;
            return nullptr;
        }
    }
    // A test of the machine's state (tests/state_check_test.cpp): the run
    // must come out byte for byte as it does without.
    if (const char* check = std::getenv("SORUK_STATE_CHECK"); check != nullptr && *check != '\0') {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(check, &end, 10);
        if (*end != '\0' || n > 100000) {
            std::fprintf(stderr, "soruk: SORUK_STATE_CHECK is a number of frames, 0 to 100000, not \"%s\"\n", check);
            status = kExitUsage;
            return nullptr;
        }
        session->stateCheck_ = n;
    }
    status = kExitNormal;
    return session;
}

void Session::Attach(std::unique_ptr<Device> device) {
    device_ = std::move(device);
    live_ = device_->Live();
    pacer_.emplace(*device_);
    device_->lastWords = [this] { SaveRecording(); };
    startNs_ = device_->NowNs();
    // A replay, a verification or a capture run unattended: a player's run needs no progress line.
    if (!live_ && (player_ || capture_) && Progress::Wanted(stderr)) progress_.emplace(stderr, runLength_, startNs_);
    ShowTables();
    if (watched_) device_->Watching(*watched_, false);
}

// The player's own tables (never a replay's private copy), for a device that shows them.
void Session::ShowTables() {
    if (live_ && scores_.read != nullptr) device_->Tables(ListTables(options_.filesDir, scores_));
}

// A watched replay is over: the game stands on its last picture, and no key
// of the player's starts a game on the replay's scratch table, until the
// player closes it.
int Session::ReplayOver(const Moment& moment, const Screen& screen) {
    device_->Watching(*watched_, true);
    // One chosen in the menu stands a while, then a new game starts.
    const std::int64_t newGameAt = device_->NowNs() + kStandsNs;
    for (;;) {
        std::vector<std::uint8_t> none;
        DeviceInput input(none);
        input.holding = true;
        device_->Poll(moment, Presented(screen), input);
        if (input.shot) Screenshot(screen);
        if (input.quit || endRequested != 0) return Quit(input);
        if (afterWatch_ && relaunch_ && device_->NowNs() >= newGameAt) {
            next_ = {0, 0};
            return Quit();
        }
        device_->SleepUntil(device_->NowNs() + kNapNs);
    }
}

// The player quit, or chose another run in the menu: an entry's replay, or
// the game again after one watched from the menu.
int Session::Quit(const DeviceInput& input) {
    if (relaunch_ && (input.watchLevel > 0 || (input.watchLevel == 0 && afterWatch_)))
        next_ = {input.watchLevel, input.watchRank};
    return Quit();
}

bool Session::Tracing() const {
    return trace_ != nullptr || Recording() || (player_ && player_->Checking()) || device_->Tracing();
}

void Session::Event(const Announcement& news) {
    if (news.kind == Announcement::Kind::TableReading) return TableReading();
    if (news.kind == Announcement::Kind::TableRead) {
        // What the game read is part of the game: a recording states it, and
        // its checks count it, so that another table cannot pass for it.
        if (hashing_) hash_.Add(news.text);
        if (Recording()) recorder_.Table(recorded_, news.text);
        if (player_) player_->TableRead(news.text);
        return;
    }
    if (news.kind == Announcement::Kind::Error) gameError_ = "Error: " + news.text;
    if (device_) device_->Announced(news);
    if (news.kind == Announcement::Kind::Entry) {
        if (Recording()) recorder_.Entry(recorded_, news.entry);
        if (player_) player_->Announced(news.entry);
        KeepReplay(news.entry);
    }
    if (news.kind == Announcement::Kind::Dropped) DropReplay(news.entry);
    // The table is written before the entry is told: the device sees it as it now stands.
    if (news.kind == Announcement::Kind::Entry || news.kind == Announcement::Kind::Dropped) ShowTables();
}

void Session::Trace(std::string_view line) {
    if (hashing_) hash_.Add(line);
    if (player_) player_->Trace(line);
    if (device_->Tracing()) {
        // Lines that may yet be played again reach the device once they stand.
        if (rewind_)
            heldLines_.emplace_back(line);
        else
            device_->Trace(line);
    }
    if (trace_ == nullptr || traceLost_) return;
    std::fwrite(line.data(), 1, line.size(), trace_);
    std::fputc('\n', trace_);
    // A trace with frames missing would pass for a whole one: the run ends
    // at the next poll instead.
    if (std::ferror(trace_)) TraceLost();
}

void Session::TraceLost() {
    if (!traceLost_)
        std::fprintf(stderr, "soruk: cannot write the trace %s: %s\n", options_.trace.c_str(), std::strerror(errno));
    traceLost_ = true;
}

void Session::Show(const Screen& screen) {
    // A capture takes every period, whatever the device shows of it.
    if (capture_ && period_ >= options_.captureFrom) capture_->Picture(screen, period_);
    if (video_) video_->Picture(screen, period_);
    // The frame run ahead is the picture of the next period's scan-out.
    device_->Show(Presented(screen), ahead_ ? period_ + 1 : period_);
}

void Session::Speaker(std::int64_t timeNs, std::uint32_t divisor) {
    divisor_ = divisor;
    if (capture_) capture_->Speaker(timeNs, divisor);
    if (video_) video_->Speaker(timeNs, divisor);
    device_->Speaker(timeNs, live_ ? pacer_->WallOf(timeNs) : 0, divisor);
}

void Session::Mode(int mode) {
    device_->Mode(mode);
}

int Session::End(int status) {
    if (progress_) progress_->Done();
    status_ = status;
    return status;
}

// The player closed the game: what a replay had left is not a failure.
int Session::Quit() {
    quit_ = true;
    return End(kExitNormal);
}

int Session::Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) {
    if (moment.atRetrace) period_ = moment.retrace;
    if (!firstPoll_) firstPoll_ = moment.retrace;
    if (progress_ && moment.atRetrace) progress_->At(moment.retrace - *firstPoll_, device_->NowNs());
    if (traceLost_) return End(kExitTraceLost);
    if (!broken_.empty()) {
        std::fprintf(stderr, "soruk: %s\n", broken_.c_str());
        return End(kExitError);
    }
    if (capture_ && capture_->Failed()) {
        std::fprintf(stderr, "soruk: the capture stopped: %s\n", capture_->Error().c_str());
        return End(kExitCaptureFailed);
    }
    // A player may play for as long as they like; an unattended run has a limit.
    if (!live_ && moment.atRetrace && moment.retrace > options_.maxRetraces) {
        std::fprintf(stderr, "soruk: stopped after %llu retraces\n",
                     static_cast<unsigned long long>(options_.maxRetraces));
        return End(kExitMaxRetraces);
    }
    if (live_ && moment.atRetrace && !fast_) pacer_->WaitFor(moment.timeNs, [] { return true; });
    if (const int signal = endRequested; signal != 0) {
        // A window is closed so; an unattended run says it did not run its course.
        if (live_) return Quit();
        std::fprintf(stderr, "soruk: ended by signal %d (%s) at retrace %llu\n", signal, SignalName(signal),
                     static_cast<unsigned long long>(moment.retrace));
        return End(128 + signal);
    }

    std::vector<std::uint8_t> typed;
    DeviceInput input(typed);
    input.replaying = Replaying();
    device_->Poll(moment, Presented(screen), input);
    if (live_ && input.paused && !Hold(moment, screen, input)) return Quit(input);
    if (fast_ && !input.fast) pacer_->Restart();
    fast_ = live_ && input.fast;
    if (input.quit) return Quit(input);
    if (input.shot) Screenshot(screen);
    if (input.capture) ToggleVideo();
    if (input.clip) SaveClip();
    if (!clips_.empty() && moment.atRetrace) ReapClips(false);

    const std::size_t first = scanCodes.size();
    const ScreenHash screenHash(screen);
    if (Replaying()) {
        // The player's keys are dropped until the replay is over.
        shots_.clear();
        player_->Step(moment, scanCodes, shots_, &screenHash);
        ScriptShots(screen);
        if (!player_->Difference().empty()) {
            std::fprintf(stderr, "%s\n", player_->Difference().c_str());
            return End(kExitDiffers);
        }
    } else if (live_) {
        scanCodes.insert(scanCodes.end(), typed.begin(), typed.end());
    }
    Record(moment, screenHash, scanCodes, first);
    polled_ = true;
    if (input.saveRecording && SaveRecording()) device_->Saved(Made(SavedFile::Kind::Recording, options_.record));

    const bool scriptOver = !player_ || player_->Finished();
    // A recording's game may go on after its last key (the window was
    // closed): once every check has held there is nothing more to verify.
    if (options_.verify && scriptOver && scanCodes.empty()) return End(kExitNormal);
    if (watched_ && live_ && player_ && scriptOver) return ReplayOver(moment, screen);
    if (!live_ && moment.waitingForKey && scanCodes.empty() && scriptOver) {
        // A recording played to its end line is a whole replay, not a script cut short.
        if (recordedScript_ && player_->Ended()) return End(kExitNormal);
        std::fputs("soruk: the input script ended while the game waits for a key\n", stderr);
        return End(kExitScriptEnded);
    }
    return kRunOn;
}

void Session::Polled(const Moment& moment, Machine& machine) {
    (void)moment;
    if (stateCheck_) CheckState(machine);
    if (options_.runAhead) RunAhead(machine);
}

// In play, the frame the keys just handed over begin is run at once from
// the state kept here, unseen and unheard, and its picture is shown in this
// period; the state is then put back, so the game itself runs that frame
// again, seen and heard, as it always did. Outside play this steps aside.
void Session::RunAhead(Machine& machine) {
    ahead_ = false;
    if (!machine.Unkeepable().empty()) return;
    if (const std::string why = machine.Keep(aheadState_); !why.empty()) {
        // In play every state can be kept: the frames go unhurried rather than wrong.
        if (!aheadRefused_) std::fprintf(stderr, "soruk: no frame is run ahead: %s\n", why.c_str());
        aheadRefused_ = true;
        return;
    }
    const Screen next = machine.RunAhead();
    aheadPicture_.resize(kScreenBytes + kDacBytes);
    std::memcpy(aheadPicture_.data(), next.vram, kScreenBytes);
    std::memcpy(aheadPicture_.data() + kScreenBytes, next.dac, kDacBytes);
    aheadScreen_ = Screen{aheadPicture_.data(), aheadPicture_.data() + kScreenBytes, next.mode};
    // A state just kept always comes back; if it did not, the game must not run on.
    if (const std::string why = machine.PutBack(aheadState_); !why.empty())
        broken_ = "the frame run ahead could not be undone: " + why;
    ahead_ = true;
}

Session::Place Session::Here() const {
    Place place;
    place.player = player_;
    place.recorder = recorder_;
    place.hash = hash_;
    if (trace_ != nullptr) place.traceAt = std::ftell(trace_);
    place.period = period_;
    place.recorded = recorded_;
    place.firstRetrace = firstRetrace_;
    place.polled = polled_;
    place.divisor = divisor_;
    return place;
}

void Session::GoBack(const Place& place) {
    player_ = place.player;
    recorder_ = place.recorder;
    hash_ = place.hash;
    if (trace_ != nullptr && !traceLost_) {
        if (std::fflush(trace_) != 0 || TruncateFile(trace_, place.traceAt) != 0 ||
            std::fseek(trace_, place.traceAt, SEEK_SET) != 0)
            TraceLost();
    }
    period_ = place.period;
    recorded_ = place.recorded;
    firstRetrace_ = place.firstRetrace;
    polled_ = place.polled;
    divisor_ = place.divisor;
}

void Session::CheckState(Machine& machine) {
    std::vector<std::uint8_t> state;
    if (!machine.Unkeepable().empty()) {
        rewind_.reset();  // a state kept before a screen is never gone back to
        TraceHeld();
        return;
    }
    if (const std::string why = machine.Keep(state); !why.empty()) {
        broken_ = "the state cannot be kept in play: " + why;
        return;
    }
    if (const std::string why = machine.PutBack(state); !why.empty()) {
        broken_ = "the state just kept could not be put back: " + why;
        return;
    }
    if (*stateCheck_ == 0) return;
    if (!rewind_ || (rewind_->replayed && rewind_->polls >= *stateCheck_)) {
        TraceHeld();
        rewind_ = Rewind{std::move(state), Here(), 0, false};
        return;
    }
    if (++rewind_->polls < *stateCheck_ || rewind_->replayed) return;
    if (const std::string why = machine.PutBack(rewind_->state); !why.empty()) {
        broken_ = "the state kept " + std::to_string(*stateCheck_) + " frames before could not be put back: " + why;
        return;
    }
    GoBack(rewind_->place);
    heldLines_.clear();
    rewind_->polls = 0;
    rewind_->replayed = true;
}

void Session::TraceHeld() {
    for (const std::string& line : heldLines_) device_->Trace(line);
    heldLines_.clear();
}

// Paused: the program does not run on until the player lets it, so no
// retrace passes and a replay or a recording cannot tell. False if the
// player quit meanwhile.
bool Session::Hold(const Moment& moment, const Screen& screen, DeviceInput& input) {
    while (input.paused && !input.quit && endRequested == 0) {
        if (input.shot) Screenshot(screen);
        if (input.capture) ToggleVideo();
        device_->SleepUntil(device_->NowNs() + kNapNs);
        std::vector<std::uint8_t> none;
        DeviceInput again(none);
        again.replaying = input.replaying;
        again.holding = true;
        device_->Poll(moment, Presented(screen), again);
        input.paused = again.paused;
        input.fast = again.fast;
        input.quit = again.quit;
        input.watchLevel = again.watchLevel;
        input.watchRank = again.watchRank;
        input.shot = again.shot;
        input.capture = again.capture;
        input.saveRecording = input.saveRecording || again.saveRecording;
    }
    pacer_->Restart();
    return !input.quit;
}

void Session::Record(const Moment& moment, const ScreenHash& screen, const std::vector<std::uint8_t>& scanCodes,
                     std::size_t from) {
    if (!Recording()) return;
    // A replay counts its first wait from its first poll point: so does the record.
    if (!polled_) firstRetrace_ = moment.retrace;
    recorded_ = moment.retrace - firstRetrace_;
    for (std::size_t i = from; i < scanCodes.size(); ++i) recorder_.Key(recorded_, scanCodes[i], !moment.atRetrace);
    if (moment.atRetrace && recorded_ > 0 && recorded_ % kCheckInterval == 0)
        recorder_.Check(recorded_, hash_.Value(), screen.Value());
}

// A replay's game reads the table its recorded game read, which another game
// may have written meanwhile: its own file holds those bytes when it reads.
void Session::TableReading() {
    if (!player_) return;
    const std::optional<std::string> table = player_->TableReading();
    if (!table || privateDir_.empty()) return;
    if (!PutScores(privateDir_, *table))
        std::fprintf(stderr, "soruk: the replay's own score file cannot be written: %s\n", std::strerror(errno));
}

void Session::KeepReplay(const TableEntry& entry) {
    if (!options_.replays || !Recording()) return;
    std::string why, tried;
    const std::string path = host::KeepReplay(
        filesDir_, entry,
        [this, &tried](const std::string& at, std::string& failure) {
            tried = at;
            return recorder_.Save(at, recorded_, &failure);
        },
        why);
    if (path.empty()) {
        // The entry stands; only its replay is missing.
        std::fprintf(stderr, "soruk: the replay of %s's %ld could not be kept: %s%s%s\n", entry.name.c_str(),
                     entry.score, tried.c_str(), tried.empty() ? "" : ": ", why.c_str());
        device_->Saved(Failed(SavedFile::Kind::Replay, tried, why));
        return;
    }
    device_->Saved(Made(SavedFile::Kind::Replay, path));
}

void Session::DropReplay(const TableEntry& entry) {
    if (!options_.replays) return;
    const std::string path = host::DropReplay(filesDir_, entry);
    if (!path.empty()) device_->Saved(Made(SavedFile::Kind::ReplayRemoved, path));
}

bool Session::SaveRecording() {
    if (options_.record.empty()) return false;
    std::string why;
    if (recorder_.Save(options_.record, recorded_, &why)) return true;
    std::fprintf(stderr, "soruk: cannot write %s: %s\n", options_.record.c_str(), why.c_str());
    return false;
}

// A recording is data, whoever made it: its shot lines name no files. A
// script written by hand may take pictures, but only as new files or over
// pictures, never over a file of another kind.
void Session::ScriptShots(const Screen& screen) {
    for (const std::string& file : shots_) {
        if (recordedScript_) {
            if (!shotsRefused_)
                std::fprintf(stderr, "soruk: %s is a recording: its shot lines write no pictures\n",
                             player_->Name().c_str());
            shotsRefused_ = true;
            continue;
        }
        std::string why;
        if (!MayHoldPicture(file, why) || !device_->Picture(file, screen, why))
            std::fprintf(stderr, "soruk: cannot write the picture %s: %s\n", file.c_str(), why.c_str());
    }
}

void Session::Screenshot(const Screen& screen) {
    std::string why;
    const std::string name = ClaimNumberedFile(options_.shotsDir, "soruk", "png", why);
    if (!name.empty() && device_->Picture(name, screen, why)) {
        std::fprintf(stderr, "soruk: saved %s\n", name.c_str());
        device_->Saved(Made(SavedFile::Kind::Shot, name));
        return;
    }
    if (!name.empty()) std::remove(name.c_str());
    std::fprintf(stderr, "soruk: cannot save a screenshot: %s\n", why.c_str());
    device_->Saved(Failed(SavedFile::Kind::Shot, name, why));
}

void Session::ToggleVideo() {
    std::erase_if(finishingVideos_, [](const auto& clip) { return clip->Done(); });
    if (video_) {
        video_->Stop();
        std::fprintf(stderr, "soruk: writing %s\n", video_->Path().c_str());
        device_->Saved(Made(SavedFile::Kind::Video, video_->Path()));
        finishingVideos_.push_back(std::move(video_));
        return;
    }
    CaptureSettings settings;
    std::string why;
    settings.video = ClaimNumberedFile(options_.videosDir, "soruk", "mp4", why);
    if (settings.video.empty()) {
        std::fprintf(stderr, "soruk: cannot save a capture: %s\n", why.c_str());
        device_->Saved(Failed(SavedFile::Kind::VideoStarted, {}, why));
        return;
    }
    settings.squarePixels = presentation_.squarePixels;
    settings.cone = presentation_.speaker == SpeakerModel::Cone;
    settings.volume = presentation_.mute ? 0 : presentation_.volume;
    // Real time needs one encoder; a second gives room on a busy machine.
    settings.encoders = 2;
    settings.background = true;
    video_ = std::make_unique<CaptureThread>(settings, divisor_);
    std::fprintf(stderr, "soruk: capturing to %s (F10 stops)\n", settings.video.c_str());
    device_->Saved(Made(SavedFile::Kind::VideoStarted, settings.video));
}

// The last half minute as a video, made after the fact: the keys since
// power-on are the game, so a headless run of this program replays them and
// captures their end, at a low priority, while this game plays on.
void Session::SaveClip() {
    constexpr std::uint64_t kClipRetraces = 30 * 70;
    // One clip at a time: each is a whole encoder, and the game plays on meanwhile.
    if (!clips_.empty()) {
        std::fprintf(stderr, "soruk: a clip is still being made (%s): F9 again once it is saved\n",
                     clips_.front().video.c_str());
        device_->Saved(Failed(SavedFile::Kind::ClipStarted, {}, "one is still being made"));
        return;
    }
    RemoveDeadTemporaries("soruk-clip");
    std::error_code ec;
    std::string why;
    const std::string video = ClaimNumberedFile(options_.videosDir, "soruk-clip", "mp4", why);
    const std::string keys = video.empty() ? std::string() : MakeOwnTemporary("soruk-clip", why);
    const bool madeKeys = !keys.empty();
    const bool saved = madeKeys && recorder_.Save(keys, recorded_, &why);
    const std::uint64_t from = period_ > kClipRetraces ? period_ - kClipRetraces : 0;
    std::vector<std::string> args = {"soruk",
                                     "--headless",
                                     "--input",
                                     keys,
                                     "--capture",
                                     video,
                                     "--capture-from",
                                     std::to_string(from),
                                     "--max-retraces",
                                     std::to_string(period_),
                                     "--capture-encoders",
                                     "1",
                                     "--volume",
                                     std::to_string(presentation_.mute ? 0 : presentation_.volume),
                                     "--speaker",
                                     presentation_.speaker == SpeakerModel::Raw ? "raw" : "cone"};
    if (presentation_.squarePixels) args.push_back("--square-pixels");
    const int pid = saved ? SpawnSelf(args, why) : -1;
    if (pid < 0) {
        std::fprintf(stderr, "soruk: cannot save a clip: %s\n", why.c_str());
        if (!video.empty()) fs::remove(video, ec);
        if (madeKeys) fs::remove(keys, ec);
        device_->Saved(Failed(SavedFile::Kind::ClipStarted, video, why));
        return;
    }
    clips_.push_back({pid, video, keys});
    device_->Saved(Made(SavedFile::Kind::ClipStarted, video));
    std::fprintf(stderr, "soruk: saving the last %llu s as %s\n",
                 static_cast<unsigned long long>((period_ - from) / 70), video.c_str());
}

void Session::ReapClips(bool wait) {
    std::erase_if(clips_, [this, wait](const Clip& clip) {
        int status = 0;
        if (!ReapChild(clip.pid, wait, status)) return false;
        std::error_code ec;
        fs::remove(clip.keys, ec);
        // Its run ends where the game stood: at its retrace limit, or in the
        // key wait the game was in.
        if (status == kExitMaxRetraces || status == kExitScriptEnded || status == kExitNormal) {
            std::fprintf(stderr, "soruk: saved %s\n", clip.video.c_str());
            device_->Saved(Made(SavedFile::Kind::Clip, clip.video));
        } else {
            std::fprintf(stderr, "soruk: the clip %s is not written (status %d)\n", clip.video.c_str(), status);
            fs::remove(clip.video, ec);
            device_->Saved(Failed(SavedFile::Kind::Clip, clip.video, "status " + std::to_string(status)));
        }
        return true;
    });
}

int Session::Shutdown(int status) {
    if (shutDown_) return status;
    shutDown_ = true;
    const int result = Finish(status);
    if (next_ && result == kExitNormal) {
        // Nothing of this run is left for the next: its scratch table goes now.
        std::error_code ec;
        if (!privateDir_.empty()) fs::remove_all(privateDir_, ec);
        std::fflush(stdout);
        relaunch_(next_->first, next_->second);
    }
    return result;
}

int Session::Finish(int status) {
    if (progress_) progress_->Done();
    ReapClips(true);
    // What could not be completed here shows in the exit status, unless the
    // program already ends with a failure of its own.
    int result = status;
    auto failed = [&](int why) {
        if (result == kExitNormal || result == kExitScriptEnded || result == kExitMaxRetraces) result = why;
    };
    if (trace_ != nullptr) {
        errno = 0;
        if (std::fflush(trace_) != 0 || std::ferror(trace_)) TraceLost();
        if (std::fclose(trace_) != 0) TraceLost();
        trace_ = nullptr;
    }
    if (traceLost_) failed(kExitTraceLost);
    // The keys played first: they are what a failure further on cannot take.
    if (!options_.record.empty() && !SaveRecording()) failed(kExitError);
    rewind_.reset();
    TraceHeld();
    device_->Close();
    if (!gameError_.empty() && tellPlayer_) tellPlayer_(gameError_);
    if (capture_) {
        std::string error;
        if (!capture_->Finish(error)) {
            std::fprintf(stderr, "soruk: the capture is not written: %s\n", error.c_str());
            failed(kExitCaptureFailed);
        }
        capture_.reset();
    }
    if (video_) {
        video_->Stop();
        std::fprintf(stderr, "soruk: writing %s\n", video_->Path().c_str());
        video_.reset();
    }
    finishingVideos_.clear();
    if (player_) player_->Settle();
    if (status_ != kExitNormal || quit_ || result != status || !player_) return result;
    if (!player_->Difference().empty()) {
        std::fprintf(stderr, "%s\n", player_->Difference().c_str());
        return kExitDiffers;
    }
    if (const std::string unreached = player_->Unreached(); !unreached.empty()) {
        std::fprintf(stderr, "%s\n", unreached.c_str());
        if (status == kExitNormal) return kExitDiffers;
    }
    if (options_.verify && result == kExitNormal) {
        for (const TableEntry& entry : player_->EntriesVerified())
            std::printf("verified: %s scored %ld on level %u\n", entry.name.c_str(), entry.score, entry.level);
        const double wall = double(device_->NowNs() - startNs_) / 1e9;
        const double played = double(RetraceStartNs(period_)) / 1e9;
        std::fprintf(
            stderr, "soruk: %s: the same game: %zu checks passed over %llu retraces (%.1f s of play) in %.2f s\n",
            player_->Name().c_str(), player_->ChecksPassed(), static_cast<unsigned long long>(period_), played, wall);
    }
    return result;
}

}  // namespace host
