// The video encoder: pictures through the DAC to Y'CbCr, scaled by whole
// pixels; H.264 and AAC in MP4, H.264 and Opus in Matroska, VP9 and Opus in
// WebM. A module of its own so that only a capture maps FFmpeg.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}
#include <sched.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "host/atomic_file.h"
#include "host/media/capture.h"
#include "host/media/yuv.h"
#include "host/modules.h"

namespace host {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// What an encoder takes at 960 x 600 with its chunk of pictures: the growth
// of a capture's peak from one encoder to the next, measured by
// bench/capture.sh (some 40 MB is the program's whatever the count). A larger
// scale takes more, as its pictures do.
constexpr long long kEncoderMb = 20;
// Six make a three-minute video at some 33 times real time within 160 MB;
// eight make it at 42 times, but near 200 MB.
constexpr int kMostEncoders = 6;

// The cores this process may run on (taskset and containers give fewer
// than the machine has).
int Cores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

// The memory the system could give without swapping: the free pages and the
// caches it would drop.
long long AvailableMb() {
    std::ifstream meminfo("/proc/meminfo");
    for (std::string key; meminfo >> key;) {
        long long kb = 0;
        if (key == "MemAvailable:" && meminfo >> kb) return kb / 1024;
        meminfo.ignore(256, '\n');
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES), page = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && page > 0 ? static_cast<long long>(pages) * page / (1 << 20) : 1024;
}

// As many encoders as the cores take, less one for the game where there are
// more than four, and as an eighth of the available memory holds.
int DefaultWorkers(int scale) {
    const long long perEncoder = std::max<long long>(kEncoderMb, kEncoderMb * scale * scale / 9);
    const int byMemory = static_cast<int>(std::clamp<long long>(AvailableMb() / 8 / perEncoder, 1, 64));
    const int cores = Cores();
    const int byCores = cores > 4 ? cores - 1 : cores;
    return std::clamp(std::min(byCores, byMemory), 1, kMostEncoders);
}

// How H.264 is made, chosen by measurement (bench/capture.sh prints the
// table: speed, memory, size and SSIM of each setting against these).
struct H264 {
    // superfast with subme 2 makes the file of veryfast without its
    // lookahead, a little faster; veryfast with it is smaller still but loses
    // more (SSIM 0.9980) and takes some 20 MB an encoder more.
    std::string preset = "superfast";
    int subme = 2;  // a fifth slower than superfast's 1, a fifth off the file
    std::string crf = "16.5";
    // Three B-frames cost each encoder some 16 MB and a sixth of its speed
    // for an eighth off the file: more encoders are worth more.
    int bframes = 0;
    // A key frame every two seconds, to seek to; twice as far apart is 8 %
    // off the file for 9 MB more at four encoders.
    int keyint = 140;
    std::string params;  // x264's own options, for measuring
};

// Another setting for measuring: SORUK_CAPTURE_X264=key=value:key=value,
// preset, subme, crf, bframes and keyint as above, anything else x264's own.
H264 H264Settings() {
    H264 h;
    const char* extra = std::getenv("SORUK_CAPTURE_X264");
    for (std::string_view rest = extra != nullptr ? extra : ""; !rest.empty();) {
        const std::string_view item = rest.substr(0, rest.find(':'));
        rest.remove_prefix(std::min(rest.size(), item.size() + 1));
        const std::string key(item.substr(0, item.find('='))),
            value(item.substr(std::min(item.size(), key.size() + 1)));
        const int number = std::atoi(value.c_str());
        if (key == "preset")
            h.preset = value;
        else if (key == "crf")
            h.crf = value;
        else if (key == "subme")
            h.subme = std::clamp(number, 0, 11);
        else if (key == "bframes")
            h.bframes = std::clamp(number, 0, 16);
        else if (key == "keyint")
            h.keyint = std::clamp(number, 1, 10000);
        else
            h.params += (h.params.empty() ? "" : ":") + std::string(item);
    }
    return h;
}

// The AAC coder; another one for measuring (bench/capture.sh).
const char* AacCoder() {
    const char* coder = std::getenv("SORUK_CAPTURE_AAC");
    return coder != nullptr && *coder != '\0' ? coder : "fast";
}

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

std::string Extension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Pictures as the VGA left them, kept until an encoder takes them: each is
// its mode, its DAC and the rows that changed since the one before.
class FrameStore {
public:
    void Add(const Screen& screen) {
        const bool full = data_.empty();
        data_.push_back(static_cast<std::uint8_t>(screen.mode == 0x13));
        data_.insert(data_.end(), screen.dac, screen.dac + 768);
        const std::size_t mask = data_.size();
        data_.resize(mask + kHeight / 8, 0);
        for (int y = 0; y < kHeight; ++y) {
            const std::uint8_t* row = screen.vram + y * kWidth;
            if (!full && std::memcmp(row, last_.data() + y * kWidth, kWidth) == 0) continue;
            data_[mask + static_cast<std::size_t>(y / 8)] |= static_cast<std::uint8_t>(1u << (y % 8));
            data_.insert(data_.end(), row, row + kWidth);
            std::memcpy(last_.data() + y * kWidth, row, kWidth);
        }
        ++count_;
    }
    int Count() const { return count_; }

    // Walks the pictures in order, rebuilding video memory.
    class Reader {
    public:
        explicit Reader(const FrameStore& store) : data_(store.data_) {}
        void Next() {
            graphics_ = data_[at_] != 0;
            dac_ = &data_[at_ + 1];
            const std::uint8_t* mask = &data_[at_ + 1 + 768];
            changed_ = mask;
            at_ += 1 + 768 + kHeight / 8;
            for (int y = 0; y < kHeight; ++y) {
                if (!(mask[y / 8] & (1u << (y % 8)))) continue;
                std::memcpy(vram_.data() + y * kWidth, &data_[at_], kWidth);
                at_ += kWidth;
            }
        }
        bool Graphics() const { return graphics_; }
        const std::uint8_t* Dac() const { return dac_; }
        const std::uint8_t* Vram() const { return vram_.data(); }
        // The rows that differ from the picture before (every row of the first).
        const std::uint8_t* Changed() const { return changed_; }

    private:
        const std::vector<std::uint8_t>& data_;
        std::size_t at_ = 0;
        bool graphics_ = false;
        const std::uint8_t* dac_ = nullptr;
        const std::uint8_t* changed_ = nullptr;
        std::array<std::uint8_t, kWidth * kHeight> vram_{};
    };

private:
    std::vector<std::uint8_t> data_;
    std::array<std::uint8_t, kWidth * kHeight> last_{};
    int count_ = 0;
};

// A run of frames encoded on its own, from a key frame, by one of the workers.
struct Chunk {
    std::uint64_t first = 0;  // the frame it starts at
    FrameStore frames;
    std::vector<AVPacket*> packets;  // pts and dts in frames from the chunk's start
    bool done = false;
    std::string error;
    ~Chunk() {
        for (AVPacket*& p : packets) av_packet_free(&p);
    }
};

class Encoder final : public MediaSink {
public:
    explicit Encoder(const CaptureSettings& s) : settings_(s) {}
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;
    ~Encoder() override { GiveUp(); }

    bool Open(std::string& error);
    bool Picture(const Screen& screen, std::uint64_t frame) override;
    bool Sound(const float* samples, std::size_t count) override;
    bool Complete(std::string& error) override;
    bool PutInPlace(std::string& error) override;
    void GiveUp() override;
    std::string Error() const override { return error_; }
    const std::string& Path() const override { return settings_.video; }

private:
    bool Fail(const std::string& what, int code = 0) {
        error_ = settings_.video + ": " + what + (code ? ": " + AvError(code) : std::string());
        return false;
    }
    AVCodecContext* NewVideoCodec(int threads, std::string& why) const;
    bool OpenVideo();
    bool OpenAudio(const char* name);
    bool Write(AVPacket* packet, AVStream* stream);
    bool SendAudio(const AVFrame* frame);
    bool SendAudioFrame(int samples);
    bool Submit();              // the chunk being filled goes to the workers
    bool WriteDone(bool wait);  // writes finished chunks in order
    void Work();
    void EncodeChunk(Chunk& chunk);
    void Stop();
    void Release();  // the codecs and the file's context; the file stays

    CaptureSettings settings_;
    std::string temp_;
    const AVCodec* videoCodec_ = nullptr;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* audio_ = nullptr;
    AVStream* videoStream_ = nullptr;
    AVStream* audioStream_ = nullptr;
    AVFrame* sound_ = nullptr;
    AVPacket* packet_ = nullptr;
    bool headerWritten_ = false;
    bool finished_ = false;
    bool complete_ = false;      // whole beside its place
    int pending_ = 0;            // samples in sound_ not yet sent
    std::int64_t soundPts_ = 0;  // samples sent to the audio encoder
    std::string error_;

    // Frames go in chunks to worker threads, each with an encoder of its own,
    // so that a capture uses the machine's cores; the file gets them in order.
    int workers_ = 1;
    H264 h264_ = H264Settings();
    int chunkFrames_ = h264_.keyint;  // a chunk is one group of pictures: it adds no key frame
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Chunk>> queue_;     // waiting for a worker
    std::deque<std::shared_ptr<Chunk>> inFlight_;  // not yet written, oldest first
    std::shared_ptr<Chunk> filling_;
    std::uint64_t frames_ = 0;
    bool stopping_ = false;
};

bool Encoder::Open(std::string& error) {
    const std::string ext = Extension(settings_.video);
    const bool webm = ext == ".webm";
    if (ext != ".mp4" && ext != ".mkv" && !webm) {
        error = settings_.video + ": the name must end in .mp4, .mkv or .webm";
        return false;
    }
    av_log_set_level(AV_LOG_ERROR);
    const char* formatName = ext == ".mp4" ? "mp4" : webm ? "webm" : "matroska";
    const char* videoName = webm ? "libvpx-vp9" : "libx264";
    videoCodec_ = avcodec_find_encoder_by_name(videoName);
    // Written beside the target and renamed over it when complete.
    RemoveStaleTemporaries(settings_.video);
    temp_ = TemporaryFor(settings_.video);
    int rc = avformat_alloc_output_context2(&format_, nullptr, formatName, temp_.c_str());
    bool ok = rc >= 0 || Fail("cannot make a " + std::string(formatName) + " file", rc);
    if (ok && !videoCodec_) ok = Fail(std::string("this FFmpeg has no ") + videoName + " encoder");
    ok = ok && OpenVideo();
    ok = ok && OpenAudio(ext == ".mp4" ? "aac" : "libopus");
    packet_ = av_packet_alloc();
    if (ok && !packet_) ok = Fail("out of memory");
    if (ok && (rc = avio_open(&format_->pb, temp_.c_str(), AVIO_FLAG_WRITE)) < 0) ok = Fail("cannot write", rc);
    AVDictionary* options = nullptr;
    // The index at the front, so that players can start before the end arrives.
    if (ext == ".mp4") av_dict_set(&options, "movflags", "+faststart", 0);
    // Video comes a chunk at a time: hold the sound until its pictures come.
    format_->max_interleave_delta = 0;
    if (ok && (rc = avformat_write_header(format_, &options)) < 0) ok = Fail("cannot write", rc);
    av_dict_free(&options);
    headerWritten_ = ok;
    if (!ok) {
        error = error_;
        GiveUp();
        return false;
    }
#if defined(__GLIBC__)
    // Each chunk's encoder takes its pictures anew and frees them at the end.
    // Past the first such free, glibc would serve them from the worker's
    // arena and keep them resident: some 7 MB an encoder for nothing.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    // One single-threaded encoder per worker scales better than x264's own
    // threads on pictures this small; their number is bounded by the memory
    // as well as the cores.
    workers_ = settings_.encoders > 0 ? settings_.encoders : DefaultWorkers(std::max(1, settings_.scale));
    for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { Work(); });
    return true;
}

AVCodecContext* Encoder::NewVideoCodec(int threads, std::string& why) const {
    AVCodecContext* video = avcodec_alloc_context3(videoCodec_);
    if (!video) {
        why = "out of memory";
        return nullptr;
    }
    const int scale = std::max(1, settings_.scale);
    video->width = kWidth * scale;
    video->height = kHeight * scale;
    video->pix_fmt = AV_PIX_FMT_YUV420P;
    video->time_base = AVRational{kFrameTimeNum, kFrameTimeDen};
    video->framerate = AVRational{kFrameTimeDen, kFrameTimeNum};
    // A VGA pixel on a 4:3 monitor is 1.2 times as tall as it is wide.
    video->sample_aspect_ratio = settings_.squarePixels ? AVRational{1, 1} : AVRational{5, 6};
    video->gop_size = h264_.keyint;
    video->color_range = AVCOL_RANGE_MPEG;
    video->colorspace = AVCOL_SPC_BT709;
    video->color_primaries = AVCOL_PRI_BT709;
    video->color_trc = AVCOL_TRC_BT709;
    video->chroma_sample_location = AVCHROMA_LOC_CENTER;
    video->thread_count = threads;
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    if (videoCodec_->id == AV_CODEC_ID_H264) {
        // Flat colours and few moving pixels: a fast preset loses nothing
        // visible at this quality, and the files stay small.
        av_dict_set(&options, "preset", h264_.preset.c_str(), 0);
        av_dict_set(&options, "crf", h264_.crf.c_str(), 0);
        video->max_b_frames = h264_.bframes;
        video->me_subpel_quality = h264_.subme;
        if (!h264_.params.empty()) av_dict_set(&options, "x264-params", h264_.params.c_str(), 0);
    } else {
        av_dict_set(&options, "deadline", "realtime", 0);
        av_dict_set(&options, "cpu-used", "8", 0);
        av_dict_set(&options, "row-mt", "1", 0);
        av_dict_set(&options, "crf", "24", 0);
        av_dict_set(&options, "b", "0", 0);
    }
    const int rc = avcodec_open2(video, videoCodec_, &options);
    av_dict_free(&options);
    if (rc < 0) {
        why = std::string("cannot start the ") + videoCodec_->name + " encoder: " + AvError(rc);
        avcodec_free_context(&video);
    }
    return video;
}

bool Encoder::OpenVideo() {
    // One encoder made here only for the stream's parameters; the workers'
    // encoders, set up the same, write the same headers.
    std::string why;
    AVCodecContext* video = NewVideoCodec(1, why);
    if (!video) return Fail(why);
    videoStream_ = avformat_new_stream(format_, nullptr);
    bool ok = videoStream_ != nullptr;
    if (ok) {
        videoStream_->time_base = video->time_base;
        videoStream_->sample_aspect_ratio = video->sample_aspect_ratio;
        videoStream_->avg_frame_rate = video->framerate;
        ok = avcodec_parameters_from_context(videoStream_->codecpar, video) >= 0;
    }
    avcodec_free_context(&video);
    return ok || Fail("out of memory");
}

bool Encoder::OpenAudio(const char* name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec) return Fail(std::string("this FFmpeg has no ") + name + " encoder");
    audio_ = avcodec_alloc_context3(codec);
    if (!audio_) return Fail("out of memory");
    // Mono float; planar and packed are the same thing for one channel.
    audio_->sample_fmt = AV_SAMPLE_FMT_NONE;
    for (const AVSampleFormat* f = codec->sample_fmts; f && *f != AV_SAMPLE_FMT_NONE; ++f)
        if (*f == AV_SAMPLE_FMT_FLTP || *f == AV_SAMPLE_FMT_FLT) audio_->sample_fmt = *f;
    if (audio_->sample_fmt == AV_SAMPLE_FMT_NONE) return Fail(std::string(name) + " takes no float samples");
    audio_->sample_rate = kCaptureSampleRate;
    av_channel_layout_default(&audio_->ch_layout, 1);
    audio_->bit_rate = codec->id == AV_CODEC_ID_AAC ? 96000 : 64000;
    audio_->time_base = AVRational{1, kCaptureSampleRate};
    if (format_->oformat->flags & AVFMT_GLOBALHEADER) audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    // The speaker's square waves lose less through the fast coder than
    // through the default one, at a sixth of its time on the game's thread
    // (bench/capture.sh measures both).
    if (codec->id == AV_CODEC_ID_AAC) av_dict_set(&options, "aac_coder", AacCoder(), 0);
    const int rc = avcodec_open2(audio_, codec, &options);
    av_dict_free(&options);
    if (rc < 0) return Fail(std::string("cannot start the ") + name + " encoder", rc);
    audioStream_ = avformat_new_stream(format_, nullptr);
    if (!audioStream_) return Fail("out of memory");
    audioStream_->time_base = audio_->time_base;
    if (avcodec_parameters_from_context(audioStream_->codecpar, audio_) < 0) return Fail("out of memory");

    sound_ = av_frame_alloc();
    if (!sound_) return Fail("out of memory");
    sound_->format = audio_->sample_fmt;
    sound_->sample_rate = audio_->sample_rate;
    sound_->nb_samples = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    if (av_channel_layout_copy(&sound_->ch_layout, &audio_->ch_layout) < 0) return Fail("out of memory");
    if (av_frame_get_buffer(sound_, 0) < 0) return Fail("out of memory");
    return true;
}

bool Encoder::Write(AVPacket* packet, AVStream* stream) {
    packet->stream_index = stream->index;
    const int rc = av_interleaved_write_frame(format_, packet);
    if (rc < 0) return Fail("cannot write", rc);
    // Writes are buffered: a full disk shows here first.
    if (format_->pb->error < 0) return Fail("cannot write", format_->pb->error);
    return true;
}

// Hands a frame (or the end, null) to the audio encoder and writes what comes out.
bool Encoder::SendAudio(const AVFrame* frame) {
    int rc = avcodec_send_frame(audio_, frame);
    if (rc < 0) return Fail("cannot encode the sound", rc);
    for (;;) {
        rc = avcodec_receive_packet(audio_, packet_);
        if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
        if (rc < 0) return Fail("cannot encode the sound", rc);
        av_packet_rescale_ts(packet_, audio_->time_base, audioStream_->time_base);
        if (!Write(packet_, audioStream_)) return false;
    }
}

void Encoder::EncodeChunk(Chunk& chunk) {
    std::string why;
    AVCodecContext* video = NewVideoCodec(1, why);
    AVFrame* picture = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    auto fail = [&](const std::string& what, int code) {
        if (chunk.error.empty()) chunk.error = what + (code ? ": " + AvError(code) : std::string());
    };
    if (!video) fail(why, 0);
    if (video && (video->extradata_size != videoStream_->codecpar->extradata_size ||
                  (video->extradata_size > 0 && std::memcmp(video->extradata, videoStream_->codecpar->extradata,
                                                            static_cast<std::size_t>(video->extradata_size)) != 0)))
        fail("the encoders' headers differ", 0);
    if (!picture || !packet) fail("out of memory", 0);
    if (chunk.error.empty()) {
        picture->format = video->pix_fmt;
        picture->width = video->width;
        picture->height = video->height;
        if (av_frame_get_buffer(picture, 0) < 0) fail("out of memory", 0);
    }
    FrameStore::Reader reader(chunk.frames);
    YuvConverter converter(std::max(1, settings_.scale));
    auto drain = [&] {
        for (;;) {
            const int rc = avcodec_receive_packet(video, packet);
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
            if (rc < 0) return fail("cannot encode", rc);
            chunk.packets.push_back(av_packet_clone(packet));
            av_packet_unref(packet);
        }
    };
    for (int i = 0; i < chunk.frames.Count() && chunk.error.empty(); ++i) {
        reader.Next();
        if (av_frame_make_writable(picture) < 0) fail("out of memory", 0);
        if (!chunk.error.empty()) break;
        // The picture still holds the frame before (a copy of it if the
        // encoder kept that one), so only the changed rows are written.
        converter.Convert(Screen{reader.Vram(), reader.Dac(), reader.Graphics() ? 0x13 : 0x03}, reader.Changed(),
                          YuvPlanes{{picture->data[0], picture->data[1], picture->data[2]},
                                    {picture->linesize[0], picture->linesize[1], picture->linesize[2]}});
        picture->pts = i;
        // Each chunk starts with a key frame, so that it stands on its own.
        picture->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        const int rc = avcodec_send_frame(video, picture);
        if (rc < 0)
            fail("cannot encode", rc);
        else
            drain();
    }
    if (chunk.error.empty()) {
        const int rc = avcodec_send_frame(video, nullptr);
        if (rc < 0)
            fail("cannot encode", rc);
        else
            drain();
    }
    av_packet_free(&packet);
    av_frame_free(&picture);
    avcodec_free_context(&video);
    chunk.frames = FrameStore();  // not needed any more
}

void Encoder::Work() {
    if (settings_.background) YieldCpu();
    for (;;) {
        std::shared_ptr<Chunk> chunk;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;
            chunk = queue_.front();
            queue_.pop_front();
        }
        EncodeChunk(*chunk);
        {
            std::lock_guard lock(mutex_);
            chunk->done = true;
        }
        changed_.notify_all();
    }
}

bool Encoder::Submit() {
    if (!filling_ || filling_->frames.Count() == 0) return true;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(filling_);
        inFlight_.push_back(filling_);
    }
    filling_.reset();
    changed_.notify_all();
    // No more chunks waiting than the workers can take: memory stays bounded
    // and a game never runs far ahead of its video.
    return WriteDone(false);
}

bool Encoder::WriteDone(bool wait) {
    for (;;) {
        std::shared_ptr<Chunk> head;
        {
            std::unique_lock lock(mutex_);
            if (inFlight_.empty()) return true;
            const bool mustWait = wait || inFlight_.size() > static_cast<std::size_t>(workers_);
            if (!inFlight_.front()->done) {
                if (!mustWait) return true;
                changed_.wait(lock, [&] { return inFlight_.front()->done; });
            }
            head = inFlight_.front();
            inFlight_.pop_front();
        }
        if (!head->error.empty()) return Fail(head->error);
        for (AVPacket* p : head->packets) {
            p->pts += static_cast<std::int64_t>(head->first);
            p->dts += static_cast<std::int64_t>(head->first);
            av_packet_rescale_ts(p, AVRational{kFrameTimeNum, kFrameTimeDen}, videoStream_->time_base);
            if (!Write(p, videoStream_)) return false;
        }
    }
}

bool Encoder::Picture(const Screen& screen, std::uint64_t frame) {
    if (!headerWritten_ || finished_ || !error_.empty()) return false;
    if (!filling_) {
        filling_ = std::make_shared<Chunk>();
        filling_->first = frame;
    }
    filling_->frames.Add(screen);
    frames_ = frame + 1;
    if (filling_->frames.Count() >= chunkFrames_) return Submit();
    return true;
}

bool Encoder::SendAudioFrame(int samples) {
    sound_->nb_samples = samples;
    sound_->pts = soundPts_;
    soundPts_ += samples;
    pending_ = 0;
    return SendAudio(sound_);
}

bool Encoder::Sound(const float* samples, std::size_t count) {
    if (!headerWritten_ || finished_ || !error_.empty()) return false;
    const int size = audio_->frame_size > 0 ? audio_->frame_size : 1024;
    while (count > 0) {
        if (pending_ == 0) {
            sound_->nb_samples = size;
            if (av_frame_make_writable(sound_) < 0) return Fail("out of memory");
        }
        const auto n = std::min<std::size_t>(count, static_cast<std::size_t>(size - pending_));
        std::memcpy(reinterpret_cast<float*>(sound_->data[0]) + pending_, samples, n * sizeof(float));
        pending_ += static_cast<int>(n);
        samples += n;
        count -= n;
        if (pending_ == size && !SendAudioFrame(size)) return false;
    }
    return true;
}

bool Encoder::Complete(std::string& error) {
    bool ok = headerWritten_ && !finished_ && error_.empty();
    finished_ = true;
    ok = ok && Submit() && WriteDone(true);
    if (ok && pending_ > 0) {
        const int size = audio_->frame_size > 0 ? audio_->frame_size : 1024;
        int last = pending_;
        if (!(audio_->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))) {
            // The encoder takes whole frames only: the end is padded with silence.
            std::fill(reinterpret_cast<float*>(sound_->data[0]) + pending_,
                      reinterpret_cast<float*>(sound_->data[0]) + size, 0.0f);
            last = size;
        }
        ok = SendAudioFrame(last);
    }
    ok = ok && SendAudio(nullptr);
    int rc = 0;
    if (ok && (rc = av_write_trailer(format_)) < 0) ok = Fail("cannot write", rc);
    if (ok && format_->pb->error < 0) ok = Fail("cannot write", format_->pb->error);
    if (format_ && format_->pb) {
        rc = avio_closep(&format_->pb);
        if (ok && rc < 0) ok = Fail("cannot write", rc);
    }
    Stop();
    if (!ok) {
        if (error_.empty()) error_ = settings_.video + ": the capture did not start";
        error = error_;
        GiveUp();
        return false;
    }
    Release();
    complete_ = true;
    return true;
}

bool Encoder::PutInPlace(std::string& error) {
    std::string why = "it is not complete";
    const bool ok = complete_ && host::PutInPlace(temp_, settings_.video, &why);
    complete_ = false;
    if (!ok) error = error_ = settings_.video + ": cannot put the capture in place: " + why;
    return ok;
}

void Encoder::GiveUp() {
    Stop();
    const bool written = format_ != nullptr || complete_;
    Release();
    complete_ = false;
    std::error_code ec;
    if (written) std::filesystem::remove(temp_, ec);
}

void Encoder::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();  // what no worker has taken is dropped
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
    inFlight_.clear();
    filling_.reset();
}

void Encoder::Release() {
    if (format_) {
        if (format_->pb) avio_closep(&format_->pb);
        avformat_free_context(format_);
        format_ = nullptr;
    }
    avcodec_free_context(&audio_);
    av_frame_free(&sound_);
    av_packet_free(&packet_);
    headerWritten_ = false;
}

}  // namespace
}  // namespace host

namespace {

host::MediaSink* OpenEncoder(const host::CaptureSettings& settings, std::string& error) {
    auto encoder = std::make_unique<host::Encoder>(settings);
    if (!encoder->Open(error)) return nullptr;
    return encoder.release();
}

const host::EncoderModule kModule{{host::kModuleInterface, SORUK_VERSION}, OpenEncoder};

}  // namespace

// The module's one exported symbol.
extern "C" __attribute__((visibility("default"))) const host::ModuleStamp* SorukEncoderModule() {
    return &kModule.stamp;
}
