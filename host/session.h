// One run of the game on a device: the host the PC sees, written once for
// every platform. It replays a script, records the keys with their checks,
// keeps the trace, makes the captures, paces virtual time on the device's
// clock and decides every ending; the device only shows, sounds and types.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/device.h"
#include "host/host.h"
#include "host/options.h"
#include "host/pacing.h"
#include "host/progress.h"
#include "host/replay/replays.h"
#include "host/replay/script.h"
#include "host/replay/state_hash.h"

namespace host {

class Capture;
class CaptureThread;

class Session final : public Host {
public:
    // Reads the input script (scriptName names it in messages; default its
    // path), checks that the recording can be written, opens the trace and
    // the capture. Null with status set and the reason on standard error
    // when one of them fails.
    static std::unique_ptr<Session> Make(const SessionOptions& options, const Presentation& presentation, int& status,
                                         const std::string& scriptName = {});
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The device the game runs on; before the machine is powered on.
    void Attach(std::unique_ptr<Device> device);

    // Asks the run to end at its next poll, as the end of its input would:
    // the recording written, the captures finished. Safe in a signal handler.
    static void RequestEnd(int signal);

    // The game's reader of its score file, for the tables the device shows.
    void UseScoreFormat(const ScoreFormat& format) { scores_ = format; }
    // The run plays this entry's replay for the player to watch: at its end
    // the game stands still until the player closes it.
    void Watch(const TableEntry& entry) { watched_ = entry; }
    // Who starts the run the player chose in the menu once this one is over:
    // an entry's replay (its level and rank) or, after one, a new game
    // (level 0); it returns only if it could not. afterWatch: this run is a
    // replay chosen so, which ends at a new game.
    void Relaunch(std::function<void(int level, int rank)> run, bool afterWatch) {
        relaunch_ = std::move(run);
        afterWatch_ = afterWatch;
    }

    // Who shows the game's own error, when it ends on one, to a player who
    // may have no terminal to read it in; called once the device is closed.
    void TellPlayer(std::function<void(const std::string&)> show) { tellPlayer_ = std::move(show); }

    // Where the game's own files are for this run: the options' directory,
    // or a private one when a replay brings the score file it started with.
    const std::string& FilesDirectory() const { return filesDir_; }

    void Show(const Screen& screen) override;
    int Poll(const Moment& moment, const Screen& screen, std::vector<std::uint8_t>& scanCodes) override;
    void Polled(const Moment& moment, Machine& machine) override;
    void Speaker(std::int64_t timeNs, std::uint32_t divisor) override;
    void Mode(int mode) override;
    bool Tracing() const override;
    void Trace(std::string_view line) override;
    void Event(const Announcement& news) override;
    int Shutdown(int status) override;

private:
    Session(const SessionOptions& options, const Presentation& presentation);

    bool Replaying() const { return player_ && !player_->Finished(); }
    // The keys are always kept: for --record, and for each entry's replay.
    bool Recording() const { return !options_.record.empty() || options_.replays; }
    int End(int status);
    void ShowTables();
    int ReplayOver(const Moment& moment, const Screen& screen);
    int Quit(const DeviceInput& input);
    int Finish(int status);
    int Quit();
    bool Hold(const Moment& moment, const Screen& screen, DeviceInput& input);
    void TraceLost();
    void Record(const Moment& moment, const ScreenHash& screen, const std::vector<std::uint8_t>& scanCodes,
                std::size_t from);
    bool SaveRecording();
    void KeepReplay(const TableEntry& entry);
    void TableReading();
    void DropReplay(const TableEntry& entry);
    void ScriptShots(const Screen& screen);
    void Screenshot(const Screen& screen);
    void ToggleVideo();
    void SaveClip();
    void ReapClips(bool wait);
    // What the device is shown: the frame run ahead while there is one.
    const Screen& Presented(const Screen& screen) const { return ahead_ ? aheadScreen_ : screen; }
    void RunAhead(Machine& machine);
    void CheckState(Machine& machine);

    // Where the session stands beside the machine's state: a state put back
    // is played again from here, and nothing the run wrote meanwhile stays.
    struct Place {
        std::optional<ScriptPlayer> player;
        ScriptRecorder recorder;
        StateHash hash;
        long traceAt = 0;
        std::uint64_t period = 0, recorded = 0, firstRetrace = 0;
        bool polled = false;
        std::uint32_t divisor = 0;
    };
    Place Here() const;
    void GoBack(const Place& place);

    SessionOptions options_;
    Presentation presentation_;
    std::unique_ptr<Device> device_;
    bool live_ = false;
    bool fast_ = false;  // the player holds fast-forward
    std::optional<Pacer> pacer_;

    std::optional<ScriptPlayer> player_;
    ScoreFormat scores_;
    std::optional<TableEntry> watched_;
    std::function<void(int, int)> relaunch_;
    bool afterWatch_ = false;
    std::optional<std::pair<int, int>> next_;  // the run to start instead, once this one is over
    bool recordedScript_ = false;              // the script is a recording: data, naming no files
    bool shotsRefused_ = false;                // and its shot lines were said to write nothing
    std::vector<std::string> shots_;
    std::FILE* trace_ = nullptr;
    bool traceLost_ = false;  // a write of the trace failed: the run ends

    std::string filesDir_;
    std::string privateDir_;  // made for a replay's own score file; removed at the end
    ScriptRecorder recorder_;
    StateHash hash_;        // the run's: for the recording's checks, and a replay's that hash the same
    bool hashing_ = false;  // someone reads it
    bool polled_ = false;
    std::uint64_t firstRetrace_ = 0;  // recordings count from the first poll point, as replays do
    std::uint64_t recorded_ = 0;      // the retrace of the latest poll, counted so

    std::unique_ptr<Capture> capture_;                             // --capture, --wav: in step with the game
    std::unique_ptr<CaptureThread> video_;                         // a video the player started: on a thread
    std::vector<std::unique_ptr<CaptureThread>> finishingVideos_;  // stopped clips, still being written
    struct Clip {
        int pid;
        std::string video, keys;  // the clip, and the recording it is made from
    };
    std::vector<Clip> clips_;    // being made by a headless run of the game
    std::uint32_t divisor_ = 0;  // the speaker as last set
    std::uint64_t period_ = 0;   // the retrace that started the period now scanned out

    // Run-ahead: the next frame's picture, composed at the poll and shown in
    // this period in place of the game's own, which is one frame behind.
    bool ahead_ = false;
    bool aheadRefused_ = false;  // a state in play that could not be kept, said once
    std::vector<std::uint8_t> aheadState_;
    std::vector<std::uint8_t> aheadPicture_;  // video memory, then the DAC
    Screen aheadScreen_{};
    // SORUK_STATE_CHECK=N: every poll in play keeps and puts back the state;
    // N > 0 also goes back N polls in play and plays them again, once each.
    std::optional<std::uint64_t> stateCheck_;
    struct Rewind {
        std::vector<std::uint8_t> state;
        Place place;
        std::uint64_t polls = 0;
        bool replayed = false;
    };
    std::optional<Rewind> rewind_;
    std::vector<std::string> heldLines_;  // the device's trace since the state it may go back to
    void TraceHeld();
    std::string broken_;  // a state that did not come back: the run ends at the next poll

    int status_ = kExitNormal;                // the status this session ended the program with
    bool quit_ = false;                       // by the player, not by the game
    std::int64_t startNs_ = 0;                // when the device was attached, for --verify's report
    std::uint64_t runLength_ = 0;             // the retraces a recording plays, if known, for the progress line
    std::optional<Progress> progress_;        // a long unattended run on a terminal
    std::optional<std::uint64_t> firstPoll_;  // the retrace of the first poll: progress counts from it
    bool shutDown_ = false;
    std::string gameError_;  // "Error: ..." as the game printed it
    std::function<void(const std::string&)> tellPlayer_;
};

}  // namespace host
