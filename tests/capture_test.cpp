// Captures of scripted games read back by FFmpeg's own tools, and recordings
// whose checks prove (or disprove) that a replay plays the same game.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png.h"
#include "tests/support/run.h"

namespace fs = std::filesystem;
using namespace soruk_test;

namespace {

struct Shell {
    int status = -1;
    std::string out;
};

// Runs a shell command; its standard output and error together.
Shell Sh(const std::string& cmd) {
    const std::string file = TempDir() + "/out.txt";
    const int raw = std::system(("(" + cmd + ") >'" + file + "' 2>&1").c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), ReadFile(file)};
}

std::string Game() {
    return std::string("'") + SORUK_BINARY + "'";
}

// Frame n of a video as RGB, converted by FFmpeg from the BT.709 studio
// range the video says it holds.
std::vector<std::uint8_t> VideoFrame(const std::string& video, int n, const std::string& dir) {
    const std::string out = dir + "/frame" + std::to_string(n) + ".rgb";
    const Shell s = Sh("ffmpeg -v error -y -i '" + video + "' -vf 'select=eq(n\\," + std::to_string(n) +
                       "),scale=in_color_matrix=bt709:in_range=tv:out_range=pc' -vsync 0 -frames:v 1 "
                       "-f rawvideo -pix_fmt rgb24 '" +
                       out + "'");
    EXPECT_EQ(0, s.status) << s.out;
    const std::string bytes = ReadFile(out);
    return {bytes.begin(), bytes.end()};
}

// The share of VGA pixels whose colour in the frame (the middle of its
// scale x scale block) is off by more than `tolerance` in some channel.
double Mismatch(const std::vector<std::uint8_t>& shot, const std::vector<std::uint8_t>& frame, int scale,
                int tolerance) {
    if (shot.size() != 320u * 200 * 3 || frame.size() != shot.size() * scale * scale) return 1.0;
    int bad = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y * scale + scale / 2) * 320 * scale + x * scale + scale / 2) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(shot[(y * 320 + x) * 3 + c]) - int(frame[at + c])) > tolerance) {
                    ++bad;
                    break;
                }
        }
    return bad / 64000.0;
}

// Mono float samples at 48 kHz, decoded by FFmpeg.
std::vector<float> Sound(const std::string& file, const std::string& dir) {
    const std::string out = dir + "/sound.f32";
    const Shell s = Sh("ffmpeg -v error -y -i '" + file + "' -f f32le -ac 1 -ar 48000 '" + out + "'");
    EXPECT_EQ(0, s.status) << s.out;
    const std::string bytes = ReadFile(out);
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}

// The frequency of a square wave from its zero crossings (interpolated).
double Frequency(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if ((s[i - 1] < 0) == (s[i] < 0)) continue;
        const double at = double(i - 1) + s[i - 1] / double(s[i - 1] - s[i]);
        if (first < 0) first = at;
        last = at;
        ++crossings;
    }
    return crossings < 3 ? 0.0 : (crossings - 1) / 2.0 / ((last - first) / 48000.0);
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double sum = 0;
    for (std::size_t i = from; i < to; ++i) sum += double(s[i]) * s[i];
    return std::sqrt(sum / double(to - from));
}

std::size_t SampleOf(long retrace) {
    // The first sample at or after the start of period `retrace`.
    const long double ns = (long double)retrace * 14368000000.0L / 1007.0L;
    return static_cast<std::size_t>(std::ceil(ns * 48000 / 1e9L));
}

// A level 1 that walks, shoots and takes pictures on its way.
std::string Walk(int rounds, const std::string& shots) {
    std::string s = "until getch\ntap enter\nuntil getch\ntap enter\nuntil play\n";
    for (int i = 0; i < rounds; ++i)
        s += "down left\nwait 30\nup left\ntap space\nwait 29\ndown right\nwait 30\nup right\ntap space\nwait 28\n";
    return s + shots + "tap esc\n";
}

// ---- Capture ----------------------------------------------------------------

// The level's first frame waits for retrace F; "until play" holds from the
// poll at that retrace, so a shot after "wait N" is taken at retrace F + N.
long FirstPlayRetrace(const RunResult& r) {
    for (const auto& line : r.trace)
        if (TraceInt(line, "frame") == 1) return TraceInt(line, "retrace");
    return -1;
}

TEST(CapturedGame, EveryRetraceIsAFrameAtTheVgaRateAndEachShowsItsShot) {
    // Pictures while the archer walks, the targets fly and an arrow climbs;
    // the game stops at a known retrace, so the frame count is known.
    const std::string script =
        "until getch\ntap enter\nuntil getch\ntap enter\nuntil play\ndown left\nwait 100\nshot s1.png\n"
        "up left\ntap space\nwait 5\nshot s2.png\nwait 1\nshot s3.png\nwait 3000\n";
    RunOptions o;
    o.extraArgs = {"--capture", "out.mp4", "--max-retraces", "1500"};
    const RunResult r = RunGame(script, o);
    ASSERT_EQ(5, r.status) << r.err;
    const std::string video = r.workdir + "/out.mp4";
    const Shell probe =
        Sh("ffprobe -v error -count_frames -select_streams v -show_entries "
           "stream=codec_name,width,height,display_aspect_ratio,r_frame_rate,nb_read_frames "
           "-of default=nw=1 '" +
           video + "'");
    ASSERT_EQ(0, probe.status) << probe.out;
    // Periods 0 to 1500, a frame each; 125875 / 1796 is exactly 70.086... a second.
    EXPECT_NE(std::string::npos, probe.out.find("nb_read_frames=1501")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("r_frame_rate=125875/1796")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("codec_name=h264")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("width=960\nheight=600")) << probe.out;
    EXPECT_NE(std::string::npos, probe.out.find("display_aspect_ratio=4:3")) << probe.out;
    const Shell audio =
        Sh("ffprobe -v error -select_streams a -show_entries stream=codec_name,sample_rate "
           "-of default=nw=1 '" +
           video + "'");
    EXPECT_NE(std::string::npos, audio.out.find("codec_name=aac\nsample_rate=48000")) << audio.out;

    // The shot at retrace R shows what was scanned out in the period before:
    // frame R - 1. After the codec's loss, and 4:2:0 colour that a 3 x 3
    // pixel shares with its neighbours along edges, all but a few edge
    // pixels are within 24 levels (a tenth of the range); the frames one
    // retrace either side show the archer or the arrow elsewhere.
    const long first = FirstPlayRetrace(r);
    ASSERT_GT(first, 0);
    const struct {
        const char* shot;
        long retrace;
    } shots[] = {{"s1.png", first + 100}, {"s2.png", first + 106}, {"s3.png", first + 107}};
    for (const auto& s : shots) {
        const auto shot = soruk_test::PngPixels(r.workdir + "/" + s.shot);
        ASSERT_EQ(320u * 200 * 3, shot.size()) << s.shot;
        const int frame = static_cast<int>(s.retrace - 1);
        const double here = Mismatch(shot, VideoFrame(video, frame, r.workdir), 3, 24);
        const double before = Mismatch(shot, VideoFrame(video, frame - 1, r.workdir), 3, 24);
        const double after = Mismatch(shot, VideoFrame(video, frame + 1, r.workdir), 3, 24);
        EXPECT_LT(here, 0.002) << s.shot << " before " << before << " after " << after;
        EXPECT_GT(before, here) << s.shot;
        EXPECT_GT(after, here) << s.shot;
    }
}

// A capture may begin at any retrace: the same frames as a whole capture's
// from there on (a clip of the last half minute is made so).
TEST(CapturedGame, ACaptureFromARetraceHasTheSameFramesFromThere) {
    const std::string script =
        "until getch\ntap enter\nuntil getch\ntap enter\nuntil play\ndown left\nwait 100\nup left\ntap space\n"
        "wait 3000\n";
    RunOptions o;
    o.extraArgs = {"--capture", "full.mp4", "--max-retraces", "1500"};
    const RunResult whole = RunGame(script, o);
    ASSERT_EQ(5, whole.status) << whole.err;
    o.workdir = whole.workdir;
    o.extraArgs = {"--capture", "part.mp4", "--capture-from", "1200", "--max-retraces", "1500"};
    const RunResult part = RunGame(script, o);
    ASSERT_EQ(5, part.status) << part.err;
    const Shell frames =
        Sh("ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of "
           "csv=p=0 '" +
           whole.workdir + "/part.mp4'");
    EXPECT_EQ("301\n", frames.out);
    // Each frame is the whole capture's frame of the same period (after the
    // codec's loss), and further from its neighbour's.
    const auto off = [](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
        if (a.size() != b.size() || a.empty()) return 1.0;
        std::size_t bad = 0;
        for (std::size_t i = 0; i < a.size(); ++i) bad += std::abs(int(a[i]) - int(b[i])) > 24;
        return double(bad) / double(a.size());
    };
    for (const int at : {1, 50, 299}) {
        const auto clip = VideoFrame(whole.workdir + "/part.mp4", at, whole.workdir);
        const double same = off(clip, VideoFrame(whole.workdir + "/full.mp4", 1200 + at, whole.workdir));
        const double next = off(clip, VideoFrame(whole.workdir + "/full.mp4", 1201 + at, whole.workdir));
        EXPECT_LT(same, 0.002) << at;
        EXPECT_LT(same, next) << at;
    }
}

// The shape and the container follow the options and the name.
TEST(CapturedGame, ScaleSquarePixelsAndContainers) {
    const struct {
        std::vector<std::string> args;
        std::string expect;
    } cases[] = {
        {{"--capture", "a.mp4", "--capture-scale", "2"},
         "codec_name=h264\nwidth=640\nheight=400\nsample_aspect_ratio=5:6\ndisplay_aspect_ratio=4:3\n"},
        {{"--capture", "b.mp4", "--square-pixels"},
         "codec_name=h264\nwidth=960\nheight=600\nsample_aspect_ratio=1:1\ndisplay_aspect_ratio=8:5\n"},
        // Matroska keeps the display size in whole pixels: exact at the default scale.
        {{"--capture", "c.webm"},
         "codec_name=vp9\nwidth=960\nheight=600\nsample_aspect_ratio=5:6\ndisplay_aspect_ratio=4:3\n"},
    };
    for (const auto& c : cases) {
        RunOptions o;
        o.trace = false;
        o.extraArgs = c.args;
        o.extraArgs.insert(o.extraArgs.end(), {"--max-retraces", "140"});
        const RunResult r = RunGame("wait 1000\n", o);
        ASSERT_EQ(5, r.status) << r.err;
        const std::string file = r.workdir + "/" + c.args[1];
        const Shell v =
            Sh("ffprobe -v error -select_streams v -show_entries "
               "stream=codec_name,width,height,sample_aspect_ratio,display_aspect_ratio -of default=nw=1 '" +
               file + "'");
        EXPECT_EQ(c.expect, v.out) << c.args[1];
        const Shell a =
            Sh("ffprobe -v error -select_streams a -show_entries stream=codec_name -of default=nw=1 '" + file + "'");
        EXPECT_EQ(c.args[1].ends_with(".webm") ? "codec_name=opus\n" : "codec_name=aac\n", a.out) << c.args[1];
    }
}

// The tones the trace says the speaker plays are in the sound, at their
// retraces: in the WAV exactly as synthesised, in the video after AAC.
TEST(CapturedGame, TheSoundPlaysTheTracesTonesAtTheirRetraces) {
    RunOptions o;
    o.extraArgs = {"--capture", "out.mkv", "--wav", "out.wav", "--speaker", "raw"};
    const RunResult r = RunGame(Walk(3, ""), o);
    ASSERT_EQ(0, r.status) << r.err;
    const Shell probe =
        Sh("ffprobe -v error -show_entries stream=codec_name -of default=nw=1 '" + r.workdir + "/out.mkv'");
    EXPECT_EQ("codec_name=h264\ncodec_name=opus\n", probe.out);
    const auto wav = Sound(r.workdir + "/out.wav", r.workdir);
    const auto mkv = Sound(r.workdir + "/out.mkv", r.workdir);
    ASSERT_FALSE(wav.empty());
    // A tone holds from the retrace its frame waited for to the next: the
    // middle of that period (clear of the steps' 16-sample ringing) is
    // measured. The arrow's whistle falls 500 Hz a frame; tones the codecs
    // carry well are compared.
    // The tone a frame's line shows was set before that frame's retrace:
    // it sounds in the period before. Runs of one tone are measured whole.
    int tones = 0;
    for (std::size_t i = 0; i < r.trace.size();) {
        const long hz = TraceInt(r.trace[i], "tone");
        const long start = TraceInt(r.trace[i], "retrace");
        std::size_t j = i + 1;
        while (j < r.trace.size() && TraceInt(r.trace[j], "tone") == hz &&
               TraceInt(r.trace[j], "retrace") == start + static_cast<long>(j - i))
            ++j;
        const long end = start + static_cast<long>(j - i);  // the run's periods: start - 1 .. end - 2
        const std::size_t from = SampleOf(start - 1) + 48, to = SampleOf(end - 1) - 48;
        i = j;
        if (to > wav.size() || j == r.trace.size()) break;
        // Slow tones need a run long enough for some periods; the codecs
        // carry tones up to 8 kHz well.
        if (hz == 0 || hz > 8000 || (hz < 500 && end - start < 20)) continue;
        EXPECT_NEAR(double(hz), Frequency(wav, from, to), double(hz) * 0.01) << "wav, retrace " << start;
        EXPECT_NEAR(double(hz), Frequency(mkv, from, to), double(hz) * 0.03) << "mkv, retrace " << start;
        ++tones;
    }
    EXPECT_GT(tones, 20);
}

TEST(CapturedGame, VolumeScalesTheSound) {
    RunOptions o;
    o.trace = false;
    const std::string script = Walk(1, "");
    o.extraArgs = {"--wav", "full.wav"};
    const RunResult full = RunGame(script, o);
    o.workdir = full.workdir;
    o.extraArgs = {"--wav", "half.wav", "--volume", "50"};
    const RunResult half = RunGame(script, o);
    ASSERT_EQ(0, full.status) << full.err;
    ASSERT_EQ(0, half.status) << half.err;
    const auto a = Sound(full.workdir + "/full.wav", full.workdir);
    const auto b = Sound(full.workdir + "/half.wav", full.workdir);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(Rms(a, 0, a.size()), 0.01);
    EXPECT_NEAR(0.5, Rms(b, 0, b.size()) / Rms(a, 0, a.size()), 0.01);
}

// The 44 bytes a WAV reader trusts, for a file of this size: both sizes come
// from the file itself, everything else is 16-bit mono PCM at 48 kHz.
std::string WavHeader(std::uint64_t fileSize) {
    std::string h("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x80\xbb\0\0\0\x77\x01\0\x02\0\x10\0data\0\0\0\0", 44);
    const auto put32 = [&h](std::size_t at, std::uint64_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put32(4, fileSize - 8);
    put32(40, fileSize - 44);
    return h;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (unsigned char c : bytes) {
        std::snprintf(b, sizeof b, "%02x ", c);
        out += b;
    }
    return out;
}

// The header byte for byte, for a game with sound, one stopped at its first
// retrace and one that ends before any sound (its header is never rewritten
// over samples).
TEST(CapturedGame, TheWavHeaderDescribesTheFileExactly) {
    const struct {
        const char* name;
        std::string script;
        std::vector<std::string> args, env;
        int status;
        bool sound;
    } cases[] = {
        {"a short game", Walk(1, ""), {}, {}, 0, true},
        {"one retrace", "wait 100\n", {"--max-retraces", "1"}, {}, 5, true},
        {"no sound at all", "wait 100\n", {}, {"SORUK_FAIL_ALLOC=1"}, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RunOptions o;
        o.trace = false;
        o.extraArgs = c.args;
        o.extraArgs.insert(o.extraArgs.end(), {"--wav", "out.wav"});
        o.env = c.env;
        const RunResult r = RunGame(c.script, o);
        ASSERT_EQ(c.status, r.status) << r.err;
        const std::string wav = ReadFile(r.workdir + "/out.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(Hex(WavHeader(wav.size())), Hex(wav.substr(0, 44)));
        EXPECT_EQ(0u, wav.size() % 2);  // whole 16-bit samples
        EXPECT_EQ(c.sound, wav.size() > 44) << wav.size();
    }
}

// A headless run without a capture never maps FFmpeg.
TEST(CapturedGame, OnlyACaptureLoadsTheEncoder) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/s.txt") << "wait 5\nshot x.png\n";
    const Shell plain =
        Sh("cd '" + dir + "' && LD_DEBUG=libs " + Game() + " --headless --input s.txt --max-retraces 10 --wav x.wav");
    EXPECT_EQ(std::string::npos, plain.out.find("libavcodec")) << plain.out.substr(0, 2000);
    const Shell video = Sh("cd '" + dir + "' && LD_DEBUG=libs " + Game() +
                           " --headless --input s.txt --max-retraces 10 --capture x.mp4");
    EXPECT_NE(std::string::npos, video.out.find("libavcodec"));
}

// Bad names, unwritable places and a disk that fills: a message, status 8,
// no half-written file, and the keys recorded all the same.
TEST(CapturedGame, FailuresAreReportedAndLeaveNothingHalfWritten) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/s.txt") << Walk(2, "");
    const std::string run = "cd '" + dir + "' && " + Game() + " --headless --input s.txt ";
    const struct {
        std::string args;
        std::string message;
    } cases[] = {
        {"--capture out.avi", "out.avi: the name must end in .mp4, .mkv or .webm"},
        {"--capture no/such/dir/out.mp4", "no/such/dir/out.mp4: cannot write: No such file or directory"},
        {"--wav no/such/dir/out.wav", "no/such/dir/out.wav: cannot write: No such file or directory"},
    };
    for (const auto& c : cases) {
        const Shell s = Sh(run + c.args);
        EXPECT_EQ(8, s.status) << c.args << ": " << s.out;
        EXPECT_NE(std::string::npos, s.out.find(c.message)) << s.out;
    }
    // Only ever in place of a regular file: a pipe and a link stay as they were.
    ASSERT_EQ(0, Sh("cd '" + dir + "' && mkfifo pipe.wav && echo keep >kept.mp4 && ln -s kept.mp4 link.mp4").status);
    const Shell pipe = Sh(run + "--wav pipe.wav");
    EXPECT_EQ(8, pipe.status) << pipe.out;
    EXPECT_NE(std::string::npos, pipe.out.find("pipe.wav: cannot write: it is not a regular file")) << pipe.out;
    const Shell link = Sh(run + "--capture link.mp4");
    EXPECT_EQ(8, link.status) << link.out;
    EXPECT_NE(std::string::npos, link.out.find("link.mp4: cannot write: it is a symbolic link")) << link.out;
    EXPECT_TRUE(fs::is_fifo(dir + "/pipe.wav"));
    EXPECT_TRUE(fs::is_symlink(dir + "/link.mp4"));
    EXPECT_EQ("keep\n", ReadFile(dir + "/kept.mp4"));
    fs::remove(dir + "/pipe.wav");
    // A file-size limit stands in for a full disk: writes fail with EFBIG
    // (the signal that would kill the writer is ignored, as on a full disk).
    for (const std::string file : {"out.mp4", "out.wav"}) {
        const std::string option = file == "out.mp4" ? "--capture " : "--wav ";
        const Shell s = Sh("cd '" + dir + "' && trap '' XFSZ && ulimit -f 200 && " + Game() +
                           " --headless --input s.txt --record rec.txt " + option + file);
        EXPECT_EQ(8, s.status) << s.out;
        EXPECT_NE(std::string::npos, s.out.find("File too large")) << s.out;
        EXPECT_FALSE(fs::exists(dir + "/" + file));
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp")) << e.path();
        // The recording of the keys is whole and replays the same game.
        const Shell verify = Sh("cd '" + dir + "' && " + Game() + " --headless --verify rec.txt");
        EXPECT_EQ(0, verify.status) << verify.out;
        fs::remove(dir + "/rec.txt");
    }
}

// ---- Checks -----------------------------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(Checks, ARecordingVerifiesAndAKeyMovedByOneRetraceIsCaughtAtTheNextCheck) {
    const std::string dir = TempDir();
    std::ofstream(dir + "/s.txt") << Walk(6, "");
    const Shell record = Sh("cd '" + dir + "' && " + Game() + " --headless --input s.txt --record rec.txt");
    ASSERT_EQ(0, record.status) << record.out;
    const std::string text = ReadFile(dir + "/rec.txt");
    auto lines = Lines(text);
    // A check every 70 retraces, counted as the waits count, each hash in
    // sixteen lower-case hex digits, leading zeros kept.
    std::uint64_t at = 0, checks = 0, padded = 0;
    for (const auto& line : lines) {
        if (line.rfind("wait ", 0) == 0) at += std::stoull(line.substr(5));
        if (line.rfind("check ", 0) == 0) {
            ++checks;
            EXPECT_EQ(line.substr(6, line.find(' ', 6) - 6), std::to_string(checks * 70)) << line;
            EXPECT_EQ(at, checks * 70) << line;
            std::istringstream fields(line.substr(line.find(' ', 6)));
            int hashes = 0;
            for (std::string hash; fields >> hash; ++hashes) {
                EXPECT_EQ(16u, hash.size()) << line;
                EXPECT_EQ(std::string::npos, hash.find_first_not_of("0123456789abcdef")) << line;
                padded += hash[0] == '0';
            }
            EXPECT_GE(hashes, 1) << line;
        }
    }
    EXPECT_GT(checks, 20u);
    EXPECT_GT(padded, 0u) << "no hash of this game begins with a zero: pick one whose does";

    const Shell same = Sh("cd '" + dir + "' && " + Game() + " --headless --verify rec.txt");
    EXPECT_EQ(0, same.status) << same.out;
    EXPECT_NE(std::string::npos, same.out.find("rec.txt: the same game: " + std::to_string(checks) + " checks passed"))
        << same.out;

    // The fourth "down left" a retrace later: the wait before it one longer,
    // the one after one shorter.
    std::size_t key = 0;
    int seen = 0;
    for (std::size_t i = 0; i < lines.size() && !key; ++i)
        if (lines[i] == "down left" && ++seen == 4) key = i;
    ASSERT_GT(key, 0u);
    ASSERT_EQ(0u, lines[key - 1].rfind("wait ", 0)) << lines[key - 1];
    std::size_t next = key + 1;
    while (next < lines.size() && lines[next].rfind("wait ", 0) != 0) ++next;
    ASSERT_LT(next, lines.size());
    ASSERT_GT(std::stoull(lines[next].substr(5)), 1u);
    lines[key - 1] = "wait " + std::to_string(std::stoull(lines[key - 1].substr(5)) + 1);
    lines[next] = "wait " + std::to_string(std::stoull(lines[next].substr(5)) - 1);
    std::size_t check = key;
    while (lines[check].rfind("check ", 0) != 0) ++check;
    std::string moved;
    for (const auto& line : lines) moved += line + "\n";
    std::ofstream(dir + "/moved.txt") << moved;
    const std::string retrace = lines[check].substr(6, lines[check].find(' ', 6) - 6);

    const std::string expected =
        "moved.txt:" + std::to_string(check + 1) + ": the game differs from the recording at retrace " + retrace;
    for (const std::string how : {"--verify moved.txt", "--input moved.txt"}) {
        const Shell differs = Sh("cd '" + dir + "' && " + Game() + " --headless " + how);
        EXPECT_EQ(7, differs.status) << how << ": " << differs.out;
        EXPECT_EQ(expected + "\n", differs.out) << how;
    }

    // Without its checks and its end the moved script plays as any script does.
    std::string plain;
    for (const auto& line : Lines(moved))
        if (line.rfind("check ", 0) != 0 && line.rfind("end ", 0) != 0) plain += line + "\n";
    std::ofstream(dir + "/plain.txt") << plain;
    EXPECT_EQ(0, Sh("cd '" + dir + "' && " + Game() + " --headless --input plain.txt").status);
    const Shell nothing = Sh("cd '" + dir + "' && " + Game() + " --headless --verify plain.txt");
    EXPECT_EQ(2, nothing.status);
    EXPECT_NE(std::string::npos, nothing.out.find("plain.txt has no checks to verify")) << nothing.out;
}

}  // namespace
