/*
 * Runs this program's own binary again, beside this process or in place of it, and manages
 * temporary files whose names carry their maker's process id. The id from SpawnSelf goes to
 * ReapChild, which collects the child's end. The id in a temporary's name later tells another run
 * whether its maker is gone.
 */
#include "host/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace host {

int SpawnSelf(const std::vector<std::string>& args, std::string& why) {
    // readlink adds no terminator, hence the spare byte.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        why = std::string("cannot find this program: ") + std::strerror(errno);
        return -1;
    }
    self[n] = '\0';
    // The argument array is built before the fork, so the child has nothing to allocate before
    // exec.
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (auto& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        why = std::strerror(errno);
        return -1;
    }
    // A failed exec cannot reach why in the parent; it shows only as exit status 127 from
    // ReapChild.
    if (pid == 0) {
        ::setpriority(PRIO_PROCESS, 0, 19);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0) {
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
        }
        ::execv(self, argv.data());
        ::_exit(127);
    }
    return pid;
}

std::string RunSelfInstead(const std::vector<std::string>& args) {
    std::vector<std::string> text = args;
    std::vector<char*> argv;
    for (auto& a : text) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    return std::strerror(errno);
}

bool ReapChild(int pid, bool wait, int& status) {
    int raw = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(pid, &raw, wait ? 0 : WNOHANG);
    } while (done < 0 && errno == EINTR);
    // Zero comes only with WNOHANG: the child still runs, and status is left alone.
    if (done == 0) return false;
    // A failed waitpid also counts as ended, with -1; a child killed by signal 9 gives 137.
    status = done < 0 ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

std::string MakeOwnTemporary(const std::string& stem, std::string& why) {
    std::error_code ec;
    std::string path =
        (std::filesystem::temp_directory_path(ec) / (stem + "-" + std::to_string(::getpid()) + "-XXXXXX")).string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        why = std::strerror(errno);
        return {};
    }
    ::close(fd);
    return path;
}

void RemoveDeadTemporaries(const std::string& stem) {
    std::error_code ec;
    const std::string start = stem + "-";
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(ec), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(start, 0) != 0 || !e.is_regular_file(ec)) continue;
        char* end = nullptr;
        // For stem clip, clip-123-abcdef gives 123 and leaves -abcdef, seven characters.
        const long pid = std::strtol(name.c_str() + start.size(), &end, 10);
        // Only STEM-PID-XXXXXX of a process that is gone.
        if (pid <= 0 || *end != '-' || std::strlen(end) != 7) continue;
        // Signal 0 only probes. EPERM would mean a live process of another user, so only ESRCH
        // allows the removal.
        if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) std::filesystem::remove(e.path(), ec);
    }
}

}  // namespace host
