// Video and sound of a game as it is played: every picture at the VGA's own
// rate, and the speaker rendered sample by sample by the window's synthesiser.
//
// Virtual time decides everything, so a capture is the same whether the game
// runs headless as fast as the CPU goes or in a window at its own pace.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "host/host.h"

namespace host {

// One retrace period in seconds, in lowest terms (1796 / 125875): a time base
// that keeps every frame exact however long the capture runs.
inline constexpr std::int64_t kFrameTimeGcd = std::gcd(kRetraceNumeratorNs, kRetraceDenominator * 1'000'000'000);
inline constexpr int kFrameTimeNum = static_cast<int>(kRetraceNumeratorNs / kFrameTimeGcd);
inline constexpr int kFrameTimeDen = static_cast<int>(kRetraceDenominator * 1'000'000'000 / kFrameTimeGcd);
inline constexpr int kCaptureSampleRate = 48000;

// The first capture sample at or after this virtual time.
std::int64_t SampleAt(std::int64_t timeNs);

struct CaptureSettings {
    std::string video;  // .mp4 (default), .mkv or .webm; empty: none
    std::string wav;    // the sound alone; empty: none
    int scale = 3;      // whole pixels: each VGA pixel becomes scale x scale
    bool squarePixels = false;
    bool cone = true;  // through the speaker cone's response
    int volume = 100;
    int encoders = 0;         // video encoders working at once; 0: as the cores and the memory allow
    bool background = false;  // the encoders yield the CPU to anything else (a game being played)
};

// Lowers the calling thread's priority as far as it goes (on Linux a
// thread's nice value is its own).
inline void YieldCpu() {
#if defined(__linux__)
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
#endif
}

// Where pictures and sound go: the encoder (a module of its own, since it
// brings FFmpeg) or the WAV writer. Calls come in time order.
class MediaSink {
public:
    virtual ~MediaSink() = default;
    // The next picture; frame counts them from 0, one each retrace period.
    virtual bool Picture(const Screen& screen, std::uint64_t frame) = 0;
    // The next samples, in -1 to 1, at 48 kHz from the start of frame 0.
    virtual bool Sound(const float* samples, std::size_t count) = 0;
    // The files of one capture are all put in place or none is: first each
    // is completed beside its place (false with error set if it cannot be),
    // then each is put in place; one given up is removed.
    virtual bool Complete(std::string& error) = 0;
    virtual bool PutInPlace(std::string& error) = 0;
    virtual void GiveUp() = 0;
    // Why the last call failed.
    virtual std::string Error() const = 0;
    // The file it writes.
    virtual const std::string& Path() const = 0;
};

// Writes 16-bit mono PCM at 48 kHz; null with error set if the file cannot be started.
std::unique_ptr<MediaSink> MakeWavWriter(const std::string& path, std::string& error);

// Loads the encoder module and opens the video file (where the platform has one).
std::unique_ptr<MediaSink> MakeEncoder(const CaptureSettings& settings, std::string& error);

// Follows the game and feeds the sinks: a picture for every period, the
// speaker's sound up to each picture. Not thread-safe; see CaptureThread.
class SpeakerTimeline;

class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    // Opens the files the settings name; false with error set if one cannot be.
    bool Open(const CaptureSettings& settings, std::string& error);
    // A sink of the caller's own beside those (after Open).
    void Attach(std::unique_ptr<MediaSink> sink) { sinks_.push_back(std::move(sink)); }

    // The picture of this period (retrace starts since power-on); the first
    // one starts the capture.
    void Picture(const Screen& screen, std::uint64_t period);
    void Speaker(std::int64_t timeNs, std::uint32_t divisor);
    // Sound to the end of the last picture, then the files are completed and
    // put in place: all of them, or none if one fails.
    bool Finish(std::string& error);

    // A sink failed (a full disk, say): the capture has stopped; Error() says why.
    bool Failed() const { return failed_; }
    const std::string& Error() const { return error_; }
    std::uint64_t Pictures() const { return pictures_; }

private:
    void SoundTo(std::int64_t timeNs);
    bool Feed(const float* samples, std::size_t count);
    void Fail(MediaSink& sink);

    std::vector<std::unique_ptr<MediaSink>> sinks_;
    std::unique_ptr<SpeakerTimeline> speaker_;
    std::uint64_t first_ = 0;  // the period of frame 0
    std::uint64_t pictures_ = 0;
    bool failed_ = false;
    std::string error_;
};

}  // namespace host
