// The sound of a capture alone, as a WAV file: 16-bit mono PCM at 48 kHz.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/atomic_file.h"
#include "host/media/capture.h"

namespace host {
namespace {

// Shifting puts the low byte first on any host, as RIFF needs: 48000, which is 0xBB80, is stored
// as 80 BB 00 00.
void Put32(std::uint8_t* at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// While file_ is open the sound is still being written; complete_ means the temporary is closed
// and waits for PutInPlace. The two never hold together.
class WavWriter final : public MediaSink {
public:
    WavWriter(std::string path, std::string temp, std::FILE* file)
        : path_(std::move(path)), temp_(std::move(temp)), file_(file) {}
    // An open or unplaced temporary is removed here. After a successful PutInPlace both flags are
    // clear, so the placed file is left alone.
    ~WavWriter() override {
        if (file_ || complete_) GiveUp();
    }

    // bytes_ is still 0, so this header carries empty sizes and mainly reserves the 44 bytes that
    // Complete fills in again.
    bool Start() { return Header(); }

    bool Picture(const Screen&, std::uint64_t) override { return true; }

    // The limit keeps 36 bytes free because the RIFF size counts the header after its first 8
    // bytes. A failure stays in error_ even if later calls succeed, so Complete refuses the file.
    bool Sound(const float* samples, std::size_t count) override {
        if (!file_) return false;
        // RIFF sizes are 32 bits: about six hours of sound.
        if (bytes_ + 2 * count > 0xFFFFFFFFull - 36) return Failed("the sound is too long for a WAV file");
        pcm_.resize(count * 2);
        for (std::size_t i = 0; i < count; ++i) {
            // The clamp must come before the cast: 1.5 would scale to 49151, which 16 bits cannot
            // hold. Full scale is symmetric, -32767 to 32767.
            const auto v = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
            // Low byte first: -2 is 0xFFFE and goes out as FE FF.
            pcm_[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
            pcm_[2 * i + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        }
        if (std::fwrite(pcm_.data(), 1, pcm_.size(), file_) != pcm_.size()) return Failed(std::strerror(errno));
        bytes_ += pcm_.size();
        return true;
    }

    // The final sizes are written before the flush, and fsync comes before the close, so the data
    // has reached the disk before PutInPlace gives it the real name.
    bool Complete(std::string& error) override {
        // A write that failed once leaves a hole: the file is given up.
        if (!file_ || !error_.empty() || !Header() || std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0) {
            // An earlier reason is kept; errno is used only when the flush or the sync failed, and
            // is read before GiveUp can change it.
            if (file_ && error_.empty()) error_ = path_ + ": " + std::strerror(errno);
            error = error_;
            GiveUp();
            return false;
        }
        // fclose ends the stream even when it fails, so file_ is cleared at once; otherwise GiveUp
        // would close it twice.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed) {
            error = error_ = path_ + ": " + std::strerror(errno);
            GiveUp();
            return false;
        }
        complete_ = true;
        return true;
    }

    // The preset reason is reported when complete_ is false, since the rename is then skipped.
    // Clearing complete_ makes a second call fail.
    bool PutInPlace(std::string& error) override {
        std::string why = "it is not complete";
        const bool placed = complete_ && host::PutInPlace(temp_, path_, &why);
        complete_ = false;
        if (!placed) error = error_ = path_ + ": " + why;
        return placed;
    }

    // Can be called repeatedly, and from the destructor: with the error_code, a temporary that is
    // already gone raises nothing.
    void GiveUp() override {
        if (file_) std::fclose(file_);
        file_ = nullptr;
        complete_ = false;
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
    }

    std::string Error() const override { return error_; }
    const std::string& Path() const override { return path_; }

private:
    bool Header() {
        std::uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0,  0, 'W', 'A', 'V', 'E', 'f', 'm',
                              't', ' ', 16,  0,   0, 0, 1,  0, 1,   0,   0,   0,   0,   0,
                              0,   0,   0,   0,   2, 0, 16, 0, 'd', 'a', 't', 'a'};
        // One second at 48 kHz is 96000 bytes of sound, giving 96036 here and 96000 in the data
        // size.
        Put32(h + 4, static_cast<std::uint32_t>(36 + bytes_));
        Put32(h + 24, kCaptureSampleRate);
        Put32(h + 28, kCaptureSampleRate * 2);
        Put32(h + 40, static_cast<std::uint32_t>(bytes_));
        const long at = std::ftell(file_);
        if (std::fseek(file_, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, file_) != sizeof h)
            return Failed(std::strerror(errno));
        // At the first call the position was 0, so the file stays at byte 44, where the samples
        // begin. Later calls return to the end of the sound.
        if (at > 0 && std::fseek(file_, at, SEEK_SET) != 0) return Failed(std::strerror(errno));
        return true;
    }

    bool Failed(const std::string& why) {
        error_ = path_ + ": " + why;
        return false;
    }

    std::string path_, temp_;
    std::FILE* file_;
    // Bytes of sound written in full, without the header.
    std::uint64_t bytes_ = 0;
    bool complete_ = false;  // whole beside its place
    std::vector<std::uint8_t> pcm_;
    std::string error_;
};

}  // namespace

std::unique_ptr<MediaSink> MakeWavWriter(const std::string& path, std::string& error) {
    // Written beside the target and renamed into place when complete: a file
    // of that name is either a whole capture or what was there before.
    RemoveStaleTemporaries(path);
    const std::string temp = TemporaryFor(path);
    // A fresh file: never one that was there, nor where a link points.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    std::FILE* file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    // When fdopen fails the descriptor still belongs to this function; on success fclose closes
    // it.
    if (fd >= 0 && !file) ::close(fd);
    if (!file) {
        error = path + ": cannot write the sound: " + std::strerror(errno);
        return nullptr;
    }
    auto wav = std::make_unique<WavWriter>(path, temp, file);
    if (!wav->Start()) {
        error = wav->Error();
        // Returning destroys wav, whose destructor closes the file and removes the temporary.
        return nullptr;
    }
    return wav;
}

}  // namespace host
