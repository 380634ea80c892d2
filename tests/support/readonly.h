// Makes a file or directory unwritable, even for root (the immutable flag),
// and undoes it when the guard goes.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace soruk_test {

class ReadOnly {
public:
    explicit ReadOnly(std::string path) : path_(std::move(path)) {
        struct stat st {};
        if (::stat(path_.c_str(), &st) != 0) return;
        mode_ = st.st_mode & 07777;
        ::chmod(path_.c_str(), mode_ & ~static_cast<mode_t>(0222));
        // chmod does not stop root; the immutable flag does.
        if (::geteuid() == 0) immutable_ = SetImmutable(true);
        ok_ = ::geteuid() != 0 || immutable_;
    }
    ~ReadOnly() {
        if (immutable_) SetImmutable(false);
        ::chmod(path_.c_str(), mode_);
    }
    ReadOnly(const ReadOnly&) = delete;
    ReadOnly& operator=(const ReadOnly&) = delete;

    // False when this machine cannot make the path unwritable for us.
    bool ok() const { return ok_; }

private:
    bool SetImmutable(bool on) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::string path_;
    mode_t mode_ = 0644;
    bool immutable_ = false;
    bool ok_ = false;
};

}  // namespace soruk_test
