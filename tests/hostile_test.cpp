// The real program in hostile surroundings: a display that dies or is not
// there, a full disk, special files where game files belong, endless or odd
// input scripts, and two games writing one score file at once. Each case runs
// the real binary and watches its status, its messages and the files it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run.h"
#include "tests/support/score_file.h"

// POSIX leaves the declaration of environ to the program that uses it. Spawn reads it as the base
// on which a case's own settings are laid.
extern char** environ;

// The table below names only the fields each case needs.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

namespace fs = std::filesystem;
using namespace soruk_test;
using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// Running the program

struct Outcome {
    // The numbering is the shell's: a crash with SIGSEGV (11) reads as 139. A program that exits
    // with 130 by itself and one that SIGINT kills look the same here. A hang reads as 137,
    // because Await ends it with SIGKILL, so look at hung before trusting the status.
    int status = -1;  // exit status, or 128 + signal
    bool hung = false;
    double seconds = 0;
    std::string out, err;
};

// One start of the program, written as data. The cases fill it by position, so the order of the
// fields matters: in {{}, settingsAt, noDisplay, "", "", 10} the 10 lands in timeoutSeconds. A
// field added in the middle would shift such lists; add new ones at the end.
struct Launch {
    std::vector<std::string> args;  // after the binary; or, with shell, ignored
    std::string shell;              // a /bin/sh command line instead ($SORUK is the binary)
    // Applied in order on top of the test's own environment, so a later entry wins:
    // "-SDL_VIDEODRIVER" followed by "SDL_VIDEODRIVER=dummy" leaves the dummy driver set. An entry
    // that does not begin with '-' must hold an '='.
    std::vector<std::string> env;   // NAME=value to set, -NAME to unset
    std::string dir;                // current directory
    std::string logs;               // where its output goes; empty: dir
    int timeoutSeconds = 60;
};

// Starts the program and returns at once with its pid; the caller owes it an Await, which reaps
// it. The argument and environment texts are put together before the fork, so that the child has
// little left to do but system calls on its way to execve.
pid_t Spawn(const Launch& l, const std::string& outPath, const std::string& errPath) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string kv(*e);
        const auto eq = kv.find('=');
        // Splitting at the first '=' keeps the later ones in the value: "A=b=c" gives the name A
        // and the value "b=c".
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    // Set before the case's own entries, so that a shell line can name the binary as $SORUK, and a
    // case could still replace or unset it.
    vars["SORUK"] = SORUK_BINARY;
    for (const std::string& e : l.env) {
        if (e[0] == '-')
            vars.erase(e.substr(1));
        else
            vars[e.substr(0, e.find('='))] = e.substr(e.find('=') + 1);
    }
    std::vector<std::string> envText, argText;
    for (const auto& [k, v] : vars) envText.push_back(k + "=" + v);
    // A shell line takes precedence: once it is set, args is not looked at.
    if (l.shell.empty()) {
        argText.push_back(SORUK_BINARY);
        argText.insert(argText.end(), l.args.begin(), l.args.end());
    } else {
        argText = {"/bin/sh", "-c", l.shell};
    }
    // These arrays hold bare pointers into argText and envText, so neither vector may change from
    // here to the execve. Both arrays must end with a null pointer, which is how execve finds
    // their length.
    std::vector<char*> argv, envp;
    for (auto& a : argText) argv.push_back(a.data());
    for (auto& e : envText) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);  // its own group, so that a hang can be killed whole
        const int in = ::open("/dev/null", O_RDONLY);
        // The outputs are opened before the chdir, so their paths are resolved from the test's
        // directory, not from the case's.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // 127 is what a shell gives for a command it cannot start, so a failed setup shows up as a
        // wrong status. _Exit leaves without flushing the stdio buffers that fork copied from the
        // test program; exit would print their contents a second time.
        if (in < 0 || out < 0 || err < 0 || ::chdir(l.dir.c_str()) != 0) std::_Exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::execve(argv[0], argv.data(), envp.data());
        // Reached when execve fails, since on success it does not return.
        std::_Exit(127);
    }
    return pid;
}

// Waits for the program, killing it (and its group) past the timeout.
Outcome Await(pid_t pid, const Launch& l, Clock::time_point start, const std::string& outPath,
              const std::string& errPath) {
    Outcome o;
    int raw = 0;
    for (;;) {
        // Polls rather than blocks, so that the time limit can be looked at between two polls. The
        // end of the program is tested first: one that finished while the caller was busy is not
        // called hung, even if the limit has passed by now.
        const pid_t done = ::waitpid(pid, &raw, WNOHANG);
        if (done == pid) break;
        // The limit runs from the start given by the caller, not from this call. In RunProgram the
        // time spent in meanwhile therefore counts: 25 s of waiting for a file there leaves 35 of
        // the usual 60.
        if (Clock::now() - start > std::chrono::seconds(l.timeoutSeconds)) {
            // The kill goes to the negative pid, which means the whole process group, so a shell
            // line's pipeline (yes and the game, say) dies with its shell. The blocking waitpid
            // after it reaps the child and fills raw with the SIGKILL.
            o.hung = true;
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &raw, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    o.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (WIFEXITED(raw)) o.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) o.status = 128 + WTERMSIG(raw);
    o.out = ReadFile(outPath);
    o.err = ReadFile(errPath);
    return o;
}

// Runs one program from start to end. The callback meanwhile gets the pid and runs in the test
// process while the program is going. A fatal assertion inside it returns from the callback alone,
// so Await still follows and reaps the child.
Outcome RunProgram(const Launch& l, const std::function<void(pid_t)>& meanwhile = {}) {
    const std::string logs = l.logs.empty() ? l.dir : l.logs;
    const std::string outPath = logs + "/.stdout", errPath = logs + "/.stderr";
    const auto start = Clock::now();
    const pid_t pid = Spawn(l, outPath, errPath);
    if (meanwhile) meanwhile(pid);
    return Await(pid, l, start, outPath, errPath);
}

// Polls until the path exists, or gives false after the given seconds. The file need not be
// complete by then: the callers take its appearance as a sign that the program has come that far.
bool WaitForFile(const std::string& path, int seconds) {
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (!fs::exists(path)) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Counts newline characters, so a last line without one is not counted.
int CountLines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// The temporary stream is closed at the end of the statement, which flushes it: a program started
// next finds the bytes in the file.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Script pieces: each picture screen waits for a key once it is fully shown.
const std::string kAnyKey = "until getch\ntap space\n";
const std::string kPass = "until play\nwait 5\ntap equals\n";
const std::string kQuit = "until play\nwait 5\ntap esc\n";
std::string Name(const std::string& text) {
    return "until getch\ntype " + text + "\ntap enter\n";
}
// Level 1 passed and its name typed; level 2 begun and left.
const std::string kPassAndName = kAnyKey + kAnyKey + kPass + Name("ANN") + kAnyKey + kQuit;
// Level 1 passed when no table is offered (no name entry); level 2 left.
const std::string kPassNoTable = kAnyKey + kAnyKey + kPass + kAnyKey + kQuit;

// Sixteen tables of levels the game never plays: 3872 bytes, so that an
// append crosses into a new page of a full file system.
std::string OtherLevels() {
    // The sizes are chosen to fit a 4096-byte page: sixteen records of 242 bytes leave 224 bytes
    // free, 18 fewer than the next record needs. An append therefore starts in the old page and
    // fails in the new one, which is how a partial record could arise.
    std::string bytes;
    for (std::uint16_t m = 6; m < 22; ++m) bytes += Record(m, {{"OLD", 100 * m}});
    return bytes;
}

// A small tmpfs, filled to the last page once the case's files are in it.
class FullDisk {
public:
    // A failure to mount is not thrown but kept as text, and the owner must look at Unavailable
    // before using the disk. The directory exists in either case and goes with the destructor.
    explicit FullDisk(const std::string& dir) : dir_(dir) {
        fs::create_directories(dir_);
        if (::geteuid() != 0) {
            why_ = "a full disk needs root to mount a tmpfs";
            return;
        }
        // 64k is sixteen pages of 4 KiB: little to fill, yet enough for the few small files a case
        // lays out first.
        if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
            why_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    // Unmounts before removing the directory, since a mount point cannot be removed. MNT_DETACH
    // takes the mount out of the tree even if some process still has a file open there. With the
    // error code, remove_all reports a failure instead of throwing a filesystem error out of a
    // destructor.
    ~FullDisk() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // A copy would unmount and remove the same directory a second time, while the other object
    // still uses it.
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    const std::string& Unavailable() const { return why_; }
    // Writes whole pages until one does not fit, then single bytes until not even one does. The
    // last page of a file already there may still have room, because tmpfs gives out space by the
    // page; OtherLevels is sized with that in mind. Call it after the case's own files are
    // written, or they would not fit.
    void Fill() const {
        const int fd = ::open((dir_ + "/.fill").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char block[4096] = {};
        while (::write(fd, block, sizeof block) == static_cast<ssize_t>(sizeof block)) {
        }
        while (::write(fd, block, 1) == 1) {
        }
        ::close(fd);
    }

private:
    std::string dir_;
    std::string why_;
    // Set once the mount has succeeded, so that the destructor does not unmount something it never
    // mounted.
    bool mounted_ = false;
};

// ---------------------------------------------------------------------------
// One table: every class of hostile surroundings the program must meet with
// a clear message and a status, never a hang, a crash or a file lost.

struct Case {
    // Also turned into the test's name by CaseName, where anything but letters and digits becomes
    // '_'. Two texts that differ in punctuation alone would clash.
    const char* what;
    bool fullDisk = false;
    // Lays out the files in dir; returns a reason to skip, or "".
    std::function<std::string(const std::string& dir)> prepare;
    // The test works on a copy of this and sets both dir and logs itself, so values given here for
    // those two have no effect.
    Launch launch;  // dir is filled in
    int status;
    // Looked up as substrings, in no particular order. A case can therefore give just the end of a
    // path whose beginning, the temporary directory, is not known when the table is built. An
    // empty list asks nothing of standard error.
    std::vector<std::string> err;  // each must be on standard error
    std::function<void(const std::string& dir, const Outcome&)> check;
    // Called with the pid once the program has been started and before it is awaited; left null
    // when the case has nothing to do in that time.
    std::function<void(const std::string& dir, pid_t)> meanwhile;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's text in its messages,
// instead of a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.what;
}

// Returns the empty string, which means "nothing to skip", so that a prepare function can end with
// a call to this.
std::string Script(const std::string& dir, const std::string& text) {
    Write(dir + "/in.script", text);
    return "";
}

// Gives a case pictures of its own, so that it can spoil one without touching those in the build
// tree, which other tests read.
std::string CopyImages(const std::string& dir) {
    fs::copy(std::string(SORUK_BUILD_DIR) + "/IMAGES", dir + "/IMAGES", fs::copy_options::recursive);
    return "";
}

// Uses lstat, which neither follows a link nor opens the file. Opening a FIFO to read would block
// until someone opened it to write.
bool IsFifo(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Builds the table long before the tests run. The lambdas stored in a case outlive this function's
// locals and so must capture them by value, as the [=] ones do. The helpers that capture by
// reference (with, pad) are called while the table is being built, and just their results are
// stored.
std::vector<Case> Cases() {
    const std::vector<std::string> headless = {"--headless", "--input", "in.script"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> a = headless;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };
    std::vector<Case> c;

    // No display at all, or one that cannot be opened: a message, never a
    // game running unseen. Only a driver named outright may run unseen.
    const std::vector<std::string> noDisplay = {"-DISPLAY", "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER",
                                                "SDL_AUDIODRIVER=dummy"};
    // The dummy audio driver keeps the sound device out of it, so that the missing display is what
    // decides the outcome.
    c.push_back({"no DISPLAY nor WAYLAND_DISPLAY",
                 false,
                 nullptr,
                 {{}, "", noDisplay},
                 1,
                 {"soruk: cannot open a window: no display"}});
    {
        auto env = noDisplay;
        env.push_back("DISPLAY=:64999");  // no X server is there
        c.push_back({"an X display that cannot be opened",
                     false,
                     nullptr,
                     {{}, "", env},
                     1,
                     {"soruk: cannot open a window: the display cannot be opened (DISPLAY=:64999)"}});
    }
    {
        auto env = noDisplay;
        env.push_back("WAYLAND_DISPLAY=no-such-compositor");
        // Wayland clients look for their socket at XDG_RUNTIME_DIR/WAYLAND_DISPLAY. Pointing the
        // directory at the case's own makes sure that no compositor of the tester's is found.
        env.push_back("XDG_RUNTIME_DIR=.");
        c.push_back(
            {"a Wayland display that cannot be opened",
             false,
             nullptr,
             {{}, "", env},
             1,
             {"soruk: cannot open a window: the display cannot be opened (WAYLAND_DISPLAY=no-such-compositor)"}});
    }
    {
        auto env = noDisplay;
        env.push_back("SDL_VIDEODRIVER=dummy");
        c.push_back({"a driver named outright runs without a display",
                     false,
                     [](const std::string& d) { return Script(d, "shot up.png\nwait 100000\n"); },
                     {{"--input", "in.script"}, "", env},
                     0,
                     {},
                     [](const std::string& d, const Outcome&) { EXPECT_TRUE(fs::exists(d + "/up.png")); },
                     [](const std::string& d, pid_t pid) {
                         // The picture is the sign that the game is up; the long wait in the
                         // script keeps it running until the signal. The result is not looked at
                         // here, because check reports a missing picture afterwards.
                         WaitForFile(d + "/up.png", 30);
                         ::kill(pid, SIGTERM);  // the window's close: a normal end
                     }});
    }

    // Special files where the game's files belong: never a blocked open.
    c.push_back({"a FIFO in place of a picture",
                 false,
                 [](const std::string& d) {
                     CopyImages(d);
                     // The picture has to go first: mkfifo fails on a name that is taken.
                     fs::remove(d + "/IMAGES/TARGET.PCX");
                     ::mkfifo((d + "/IMAGES/TARGET.PCX").c_str(), 0644);
                     return Script(d, kAnyKey + kAnyKey + kQuit);
                 },
                 {headless},
                 1,
                 {},
                 [](const std::string&, const Outcome& o) {
                     // This message goes to standard output, not standard error, which is why the
                     // case's err list is empty. The comparison is exact, so any other output
                     // fails it too.
                     EXPECT_EQ("Error: Not enough memory to initialize the target.\n", o.out);
                 }});
    c.push_back({"a FIFO in place of the score file",
                 false,
                 [](const std::string& d) {
                     ::mkfifo((d + "/SORUK.SCR").c_str(), 0644);
                     // With the table skipped the game asks for no name, so the script must not
                     // contain a name entry. One written for kPassAndName would type its letters
                     // on the wrong screen.
                     return Script(d, kPassNoTable);
                 },
                 {headless},
                 0,
                 {"soruk: SORUK.SCR is not a regular file: the high-score table is skipped\n"},
                 [](const std::string& d, const Outcome&) { EXPECT_TRUE(IsFifo(d + "/SORUK.SCR")); }});
    c.push_back({"a directory in place of the score file",
                 false,
                 [](const std::string& d) {
                     fs::create_directory(d + "/SORUK.SCR");
                     return Script(d, kPassNoTable);
                 },
                 {headless},
                 0,
                 {"soruk: SORUK.SCR is not a regular file: the high-score table is skipped\n"}});

    // The full disk: a table is saved whole or not at all, one line says so,
    // and the game goes on.
    c.push_back({"a full disk when a table is appended",
                 true,
                 [](const std::string& d) {
                     Write(d + "/SORUK.SCR", OtherLevels());
                     return Script(d, kPassAndName);
                 },
                 {headless},
                 0,
                 {"soruk: the high-score table could not be saved in SORUK.SCR: No space left on device\n"},
                 [](const std::string& d, const Outcome& o) {
                     // Compared with the whole file as laid out, so a lost old record shows as
                     // surely as a piece of the new one.
                     EXPECT_EQ(OtherLevels(), ReadFile(d + "/SORUK.SCR")) << "no partial record";
                     EXPECT_EQ(1, CountLines(o.err)) << o.err;
                 }});
    c.push_back({"a full disk when the score file is created",
                 true,
                 [](const std::string& d) { return Script(d, kPassAndName); },
                 {headless},
                 0,
                 {"soruk: the high-score table could not be saved in SORUK.SCR: No space left on device\n"},
                 [](const std::string& d, const Outcome& o) {
                     EXPECT_FALSE(fs::exists(d + "/SORUK.SCR")) << "no empty score file";
                     EXPECT_EQ(1, CountLines(o.err)) << o.err;
                 }});
    c.push_back({"a full disk under the trace",
                 true,
                 // The script is read whole before the disk fills: only the trace meets it.
                 [](const std::string& d) { return Script(d, kAnyKey + kAnyKey + kQuit); },
                 {with({"--trace", "trace.jsonl"})},
                 6,
                 {"soruk: cannot write the trace trace.jsonl: No space left on device\n"},
                 nullptr});

    // shot and --record create a file or replace a regular one, nothing else.
    c.push_back({"shot onto a FIFO, a symlink and a regular file",
                 false,
                 [](const std::string& d) {
                     ::mkfifo((d + "/fifo.png").c_str(), 0644);
                     // The link points to a regular file that exists, so writing through it would
                     // succeed and change "keep". The check reads the target again to see that the
                     // link was not followed.
                     Write(d + "/target", "keep");
                     fs::create_symlink("target", d + "/link.png");
                     Write(d + "/old.png", "old");
                     return Script(d, "until getch\nshot fifo.png\nshot link.png\nshot old.png\nshot new.png\n" +
                                          kAnyKey + kAnyKey + kQuit);
                 },
                 {headless},
                 0,
                 {"soruk: cannot write the picture fifo.png: it is not a regular file\n",
                  "soruk: cannot write the picture link.png: it is a symbolic link\n",
                  "soruk: cannot write the picture old.png: it is there and is not a picture\n"},
                 [](const std::string& d, const Outcome&) {
                     EXPECT_TRUE(IsFifo(d + "/fifo.png"));
                     EXPECT_TRUE(fs::is_symlink(d + "/link.png"));
                     EXPECT_EQ("keep", ReadFile(d + "/target"));
                     EXPECT_EQ("old", ReadFile(d + "/old.png")) << "a file of another kind is no picture's place";
                     // These are the first four bytes of the PNG signature. The hex escape ends
                     // before the P, which is no hex digit, so the literal is four characters
                     // long.
                     EXPECT_EQ("\x89PNG", ReadFile(d + "/new.png").substr(0, 4));
                 }});
    c.push_back({"shot onto a device node",
                 false,
                 [](const std::string& d) -> std::string {
                     // Device 1,3 is /dev/null on Linux. Making a node takes privileges that a
                     // plain user or a container may lack, so a refusal becomes the reason to skip
                     // rather than a failure.
                     if (::mknod((d + "/null.png").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                         return std::string("cannot make a device node here: ") + std::strerror(errno);
                     return Script(d, "until getch\nshot null.png\n" + kAnyKey + kAnyKey + kQuit);
                 },
                 {headless},
                 0,
                 {"soruk: cannot write the picture null.png: it is not a regular file\n"},
                 [](const std::string& d, const Outcome&) {
                     struct stat st {};
                     EXPECT_TRUE(::lstat((d + "/null.png").c_str(), &st) == 0 && S_ISCHR(st.st_mode));
                 }});
    // There is no display here either. Status 2, instead of the 1 a missing display gives, shows
    // that the record's path is judged before a window is tried.
    c.push_back({"--record onto a FIFO is refused at the start",
                 false,
                 [](const std::string& d) {
                     ::mkfifo((d + "/rec.script").c_str(), 0644);
                     return "";
                 },
                 {{"--record", "rec.script"}, "", noDisplay},
                 2,
                 {"soruk: cannot write the record rec.script: it is not a regular file\n"},
                 [](const std::string& d, const Outcome&) { EXPECT_TRUE(IsFifo(d + "/rec.script")); }});
    c.push_back({"--record into a missing directory is refused at the start",
                 false,
                 nullptr,
                 {{"--record", "no/such/dir/rec.script"}, "", noDisplay},
                 2,
                 {"soruk: cannot write the record no/such/dir/rec.script: No such file or directory\n"}});

    // Input scripts: bounded, and never taken for what they are not.
    c.push_back({"/dev/zero as the input script",
                 false,
                 nullptr,
                 {{"--headless", "--input", "/dev/zero"}},
                 2,
                 {"soruk: /dev/zero:1: the line is longer than 8192 bytes\n"}});
    // Each line is short, so the limit on a line's length never applies and the limit on the total
    // has to stop it. The pipe takes the place of the /dev/null that Spawn puts on standard input,
    // and the status is the game's because it is the pipeline's last command.
    c.push_back({"an endless pipe as the input script",
                 false,
                 nullptr,
                 {{}, "yes 'wait 1' | \"$SORUK\" --headless --input /dev/stdin"},
                 2,
                 {"soruk: /dev/stdin: the input script is larger than 64 MiB\n"}});
    c.push_back({"a directory as the input script",
                 false,
                 [](const std::string& d) {
                     fs::create_directory(d + "/in.script");
                     return "";
                 },
                 {headless},
                 2,
                 {"soruk: in.script: cannot read the input script: Is a directory\n"}});
    c.push_back({"a long script of ordinary lines",
                 false,
                 [](const std::string& d) {
                     std::string s = kAnyKey + kAnyKey + "until play\n";
                     // 800 000 lines of 32 bytes to every four, about 6.4 MB: well under the 64
                     // MiB limit, so the script must be accepted. The default 60 s then bound both
                     // reading and playing it.
                     for (int i = 0; i < 200000; ++i) s += "down left\nwait 1\nup left\nwait 1\n";
                     return Script(d, s + "tap esc\n");
                 },
                 {headless},
                 0,
                 {}});
    // The number is 2^64 - 1, the largest a 64-bit count holds: adding the current time to it
    // would wrap round and end the wait at once. The wait must last until --max-retraces stops the
    // run with status 5, and the space after it must not be reached.
    c.push_back({"a wait longer than time",
                 false,
                 [](const std::string& d) { return Script(d, "until getch\nwait 18446744073709551615\ntap space\n"); },
                 {with({"--max-retraces", "3000"})},
                 5,
                 {"soruk: stopped after 3000 retraces\n"}});
    c.push_back({"--max-retraces 0",
                 false,
                 [](const std::string& d) { return Script(d, kQuit); },
                 {with({"--max-retraces", "0"})},
                 2,
                 {"--max-retraces: must be a whole number of 1 or more\n"},
                 [](const std::string&, const Outcome& o) { EXPECT_LT(o.err.size(), 120u) << o.err; }});

    // The settings file is read as every other file of the game: a FIFO, a
    // device, a directory or a loop of links there is refused at once with
    // its reason, at the default place or named by --config, and nothing is
    // written over it.
    const std::string settingsAt = "XDG_CONFIG_HOME=\"$PWD/config\" exec \"$SORUK\" ";
    // Wraps a function that makes the odd file into a prepare function: it creates the directory,
    // then hands over the default settings path. The path matches settingsAt, where the shell
    // fills in $PWD because the case's directory is not yet known here. The exec there replaces
    // the shell, so pid and status are the game's own.
    const auto settings = [](std::function<void(const std::string& file)> make) {
        return [make](const std::string& d) {
            fs::create_directories(d + "/config/soruk");
            make(d + "/config/soruk/soruk.conf");
            return std::string();
        };
    };
    const auto fifo = [](const std::string& f) { ::mkfifo(f.c_str(), 0644); };
    // Two links that name each other, soruk.conf to loop.conf and back, so that opening either
    // fails with ELOOP. Their targets are bare names, resolved from the directory the links are
    // in.
    const auto loop = [](const std::string& f) {
        fs::create_symlink("loop.conf", f);
        fs::create_symlink(fs::path(f).filename(), fs::path(f).parent_path() / "loop.conf");
    };
    // Searches the case's whole tree for names with ".tmp", the mark of a file half written beside
    // its place. A refused write must not leave one behind.
    const auto nothingNew = [](const std::string& d, const Outcome&) {
        for (const auto& e : fs::recursive_directory_iterator(d))
            EXPECT_EQ(std::string::npos, e.path().filename().string().find(".tmp")) << e.path();
    };
    // The time limit is 10 s, not the usual 60, so that a game blocked on opening the FIFO is
    // reported soon.
    c.push_back({"a FIFO as the settings file",
                 false,
                 settings(fifo),
                 {{}, settingsAt, noDisplay, "", "", 10},
                 2,
                 {"/config/soruk/soruk.conf: cannot read the settings: it is not a regular file\n"},
                 [](const std::string& d, const Outcome&) { EXPECT_TRUE(IsFifo(d + "/config/soruk/soruk.conf")); }});
    c.push_back({"a FIFO named by --config",
                 false,
                 [](const std::string& d) {
                     ::mkfifo((d + "/fifo.conf").c_str(), 0644);
                     return "";
                 },
                 {{"--config", "fifo.conf"}, "", noDisplay, "", "", 10},
                 2,
                 {"soruk: fifo.conf: cannot read the settings: it is not a regular file\n"}});
    c.push_back({"a link to a device as the settings file",
                 false,
                 settings([](const std::string& f) { fs::create_symlink("/dev/zero", f); }),
                 {{}, settingsAt, noDisplay, "", "", 10},
                 2,
                 {"/config/soruk/soruk.conf: cannot read the settings: it is not a regular file\n"}});
    c.push_back({"a device named by --config",
                 false,
                 nullptr,
                 {{"--config", "/dev/null"}, "", noDisplay, "", "", 10},
                 2,
                 {"soruk: /dev/null: cannot read the settings: it is not a regular file\n"}});
    c.push_back({"a directory as the settings file",
                 false,
                 settings([](const std::string& f) { fs::create_directory(f); }),
                 {{}, settingsAt, noDisplay, "", "", 10},
                 2,
                 {"/config/soruk/soruk.conf: cannot read the settings: it is a directory\n"}});
    c.push_back({"a loop of links as the settings file",
                 false,
                 settings(loop),
                 {{}, settingsAt, noDisplay, "", "", 10},
                 2,
                 {"/config/soruk/soruk.conf: cannot read the settings: Too many levels of symbolic links\n"}});
    c.push_back({"--write-config over a FIFO",
                 false,
                 settings(fifo),
                 {{}, settingsAt + "--write-config", noDisplay, "", "", 10},
                 2,
                 {"/config/soruk/soruk.conf: cannot read the settings: it is not a regular file\n"},
                 [=](const std::string& d, const Outcome& o) {
                     EXPECT_TRUE(IsFifo(d + "/config/soruk/soruk.conf"));
                     nothingNew(d, o);
                 }});
    c.push_back({"--write-config onto /dev/null",
                 false,
                 nullptr,
                 {{"--config", "/dev/null", "--write-config"}, "", noDisplay, "", "", 10},
                 2,
                 {"soruk: /dev/null: cannot read the settings: it is not a regular file\n"}});
    c.push_back({"--write-config through a loop of links",
                 false,
                 settings(loop),
                 {{}, settingsAt + "--write-config", noDisplay, "", "", 10},
                 2,
                 {"/config/soruk/soruk.conf: cannot read the settings: Too many levels of symbolic links\n"},
                 [=](const std::string& d, const Outcome& o) {
                     EXPECT_TRUE(fs::is_symlink(d + "/config/soruk/soruk.conf"));
                     nothingNew(d, o);
                 }});

    // The test pad's script (SORUK_TEST_PAD) has the input script's bounds,
    // is a regular file, and costs a line's worth a line.
    const auto pad = [&](const std::string& file) {
        // The private XDG_CONFIG_HOME keeps the tester's own settings out of the run. The file
        // name is pasted into a shell line unquoted, so it must contain nothing the shell would
        // interpret.
        return "XDG_CONFIG_HOME=\"$PWD\" SORUK_TEST_PAD=" + file + " exec \"$SORUK\" --mute --input in.script";
    };
    const std::vector<std::string> dummy = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
    // A script that would end the game normally with status 0. If a bad pad script were ignored,
    // the case would thus fail on its status instead of hanging.
    const std::string quit = kAnyKey + kAnyKey + kQuit;
    c.push_back({"/dev/zero as the test pad's script",
                 false,
                 [=](const std::string& d) { return Script(d, quit); },
                 {{}, pad("/dev/zero"), dummy, "", "", 20},
                 1,
                 {"soruk: /dev/zero: cannot read the test pad's script: it is not a regular file\n"}});
    c.push_back({"a FIFO as the test pad's script",
                 false,
                 [=](const std::string& d) {
                     ::mkfifo((d + "/pad.txt").c_str(), 0644);
                     return Script(d, quit);
                 },
                 {{}, pad("pad.txt"), dummy, "", "", 20},
                 1,
                 {"soruk: pad.txt: cannot read the test pad's script: it is not a regular file\n"}});
    c.push_back({"a directory as the test pad's script",
                 false,
                 [=](const std::string& d) {
                     fs::create_directory(d + "/pad.txt");
                     return Script(d, quit);
                 },
                 {{}, pad("pad.txt"), dummy, "", "", 20},
                 1,
                 {"soruk: pad.txt: cannot read the test pad's script: it is a directory\n"}});
    c.push_back({"a test pad's line longer than 8 KiB",
                 false,
                 [=](const std::string& d) {
                     Write(d + "/pad.txt", "attach\nwait 1" + std::string(8192, ' ') + "\n");
                     return Script(d, quit);
                 },
                 {{}, pad("pad.txt"), dummy, "", "", 20},
                 1,
                 {"soruk: pad.txt:2: the line is longer than 8192 bytes\n"}});
    c.push_back({"20 000 attach and detach lines for the test pad",
                 false,
                 [=](const std::string& d) {
                     std::string lines;
                     for (int i = 0; i < 10000; ++i) lines += "attach\ndetach\n";
                     Write(d + "/pad.txt", lines);
                     return Script(d, quit);
                 },
                 {{}, pad("pad.txt"), dummy},
                 0,
                 {}});
    return c;
}

class Hostile : public ::testing::TestWithParam<Case> {};

// Runs one case, and the order matters: the disk is mounted before prepare writes into it, filled
// after that, and then the program starts. A skip on the way still unmounts the disk, because its
// owner is a local.
TEST_P(Hostile, ClearMessageAndStatusNothingLost) {
    const Case& c = GetParam();
    const std::string base = TempDir();
    // Mounts go under the build tree, where the tests own the files.
    std::unique_ptr<FullDisk> disk;
    std::string dir = base;
    if (c.fullDisk) {
        // The last part of the temporary directory's name is reused here, so that tests running
        // side by side mount in different places.
        dir = std::string(SORUK_BUILD_DIR) + "/hostile-disk-" + fs::path(base).filename().string();
        disk = std::make_unique<FullDisk>(dir);
        if (!disk->Unavailable().empty()) GTEST_SKIP() << disk->Unavailable();
    }
    if (c.prepare) {
        const std::string skip = c.prepare(dir);
        if (!skip.empty()) GTEST_SKIP() << skip;
    }
    Launch l = c.launch;
    l.dir = dir;
    l.logs = base;  // never on the full disk
    if (disk) disk->Fill();
    // An absent meanwhile has to be passed on as an empty function. A lambda wrapped around it
    // would count as present, and calling the empty function inside would throw.
    const Outcome o =
        RunProgram(l, c.meanwhile ? [&](pid_t pid) { c.meanwhile(dir, pid); } : std::function<void(pid_t)>());
    ASSERT_FALSE(o.hung) << "still running after " << l.timeoutSeconds << " s; stderr: " << o.err;
    EXPECT_EQ(c.status, o.status) << o.err;
    for (const std::string& line : c.err) EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
    EXPECT_EQ(o.err.find("ALSA lib"), std::string::npos) << o.err;
    if (c.check) c.check(dir, o);
    std::error_code ec;
    fs::remove_all(base, ec);
}

// GoogleTest accepts letters, digits and underscores in a test's name. The cast is needed because
// isalnum is undefined for a negative char.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name;
    for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Surroundings, Hostile, ::testing::ValuesIn(Cases()), CaseName);

// ---------------------------------------------------------------------------
// A real X server that goes away under the window

bool Installed(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// An Xvfb of its own, on a display number it picks itself.
class Xvfb {
public:
    // Starts the server and waits for it in one step: with -displayfd, Xvfb writes its display
    // number and a newline to the pipe once it is ready. If any of it fails, display_ stays empty,
    // and the caller must test for that.
    Xvfb() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                     static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        char text[16] = {};
        std::size_t got = 0;
        // Reads byte by byte up to the newline, so "99\n" becomes ":99". The parent has closed its
        // own copy of the write end; otherwise a server that died early would leave this read
        // waiting for ever instead of seeing the end of the pipe.
        while (got < sizeof text - 1) {
            const ssize_t n = ::read(fds[0], text + got, 1);
            if (n <= 0 || text[got] == '\n') break;
            ++got;
        }
        ::close(fds[0]);
        if (got > 0) display_ = ":" + std::string(text, got);
    }
    ~Xvfb() { Kill(); }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    const std::string& Display() const { return display_; }
    // May be called twice, as when a case kills the server and the destructor follows. Resetting
    // pid_ makes the second call do nothing; the test also keeps a failed fork's -1 from reaching
    // kill, where it would mean every process that may be signalled.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct XCase {
    // Null means that the display is left alone, and the test ends the game with SIGTERM instead.
    const char* what;
    // Ends the window's connection once the game is up; or leaves it be.
    std::function<void(Xvfb&, const std::string& display)> strike;
    int status;
    const char* message;
};

TEST(HostileDisplay, TheWindowsConnectionEndsAndTheGameWithIt) {
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!Installed(tool)) GTEST_SKIP() << tool << " is not installed";
    const XCase cases[] = {
        {"the X server killed", [](Xvfb& x, const std::string&) { x.Kill(); }, 1,
         "soruk: the connection to the display was lost\n"},
        {"the client killed through X",
         [](Xvfb&, const std::string& display) {
             // The search waits until the game's window is visible, at most 20 s. If none was
             // found the variable is empty and the line fails, so the expectation below tells a
             // missing window from a game that survived the blow.
             const std::string cmd =
                 "DISPLAY=" + display +
                 " sh -c 'w=$(timeout 20 xdotool search --sync --onlyvisible --name ^SORUK$ | head -n 1);"
                 " [ -n \"$w\" ] && xdotool windowkill $w' >/dev/null 2>&1";
             EXPECT_EQ(0, std::system(cmd.c_str()));
         },
         1, "soruk: the connection to the display was lost\n"},
        // No audio device: one line of ours, none of the sound library's.
        {"nothing goes wrong, and there is no sound device", nullptr, 0, nullptr},
    };
    for (const XCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new server, because the first one kills its own.
        Xvfb x;
        ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
        const std::string dir = TempDir();
        // The picture comes first, as the sign the callback waits for; two keys follow for the
        // record to hold, and then a wait long enough that the game does not end by itself.
        Write(dir + "/in.script", "shot up.png\nwait 5\ntap space\nwait 5\ntap space\nwait 1000000\n");
        Launch l;
        l.dir = dir;
        l.args = {"--input", "in.script", "--record", "rec.script"};
        // Under the sanitizers the X libraries keep blocks to the end.
        const char* asan = std::getenv("ASAN_OPTIONS");
        // Both SDL drivers are unset, so that the game meets the real X server and whatever sound
        // the host has. detect_leaks=0 is added last, after a colon if options were set already,
        // and so overrides an earlier value of the same option.
        l.env = {"DISPLAY=" + x.Display(), "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER", "-SDL_AUDIODRIVER",
                 "ASAN_OPTIONS=" + std::string(asan ? asan : "") + (asan ? ":" : "") + "detect_leaks=0"};
        const Outcome o = RunProgram(l, [&](pid_t pid) {
            ASSERT_TRUE(WaitForFile(dir + "/up.png", 30));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few retraces: the keys are in
            if (c.strike)
                c.strike(x, x.Display());
            else
                ::kill(pid, SIGTERM);  // as the window's close
        });
        ASSERT_FALSE(o.hung) << o.err;
        EXPECT_EQ(c.status, o.status) << o.err;
        if (c.message) {
            EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        }
        // Our lines only: the connection's end, and why there is no sound.
        std::istringstream lines(o.err);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(0u, line.rfind("soruk: ", 0)) << "a line not of ours: " << line;
        // Two at most: one about the display and one about the sound. A host with a working sound
        // device gives fewer.
        EXPECT_LE(CountLines(o.err), 2) << o.err;
        // The record is written whatever ended the game.
        const std::string rec = ReadFile(dir + "/rec.script");
        EXPECT_NE(rec.find("down space\n"), std::string::npos) << rec;
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

// ---------------------------------------------------------------------------
// Two games finishing level 1 at once on one score file

TEST(HostileScoreFile, TwoGamesAtOnceKeepBothEntries) {
    // The table is read when the name entry starts and written when it ends;
    // the long wait in between makes the two games' entries overlap.
    auto script = [](const std::string& name) {
        return kAnyKey + kAnyKey + kPass + "until getch\nwait 300000\ntype " + name + "\ntap enter\n" + kAnyKey + kQuit;
    };
    const std::string others = Record(2, {{"TWO", 3000}}) + Record(3, {{"THREE", 2000}});
    std::vector<Entry> eight;
    // Scores from 3000 down to 2300, all below the 3500 of the two games. With both of those added
    // the table holds exactly ten, so no old entry should drop out.
    for (int i = 0; i < 8; ++i) eight.push_back({"E" + std::to_string(i), 3000 - 100 * i});
    // Three starts for the three ways a table reaches the disk: in a new file, after other levels'
    // records, and over an old record with others behind it.
    const struct {
        const char* what;
        std::string before;
    } starts[] = {
        {"no score file yet", ""},
        {"level 1 appended", others},
        {"level 1 rewritten in place", Record(1, eight) + others},
    };
    const int kRounds = 4;
    for (const auto& start : starts) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(start.what) + ", round " + std::to_string(round));
            const std::string dir = TempDir();
            if (!start.before.empty()) Write(dir + "/SORUK.SCR", start.before);
            Launch a, b;
            // The pair holds a pointer to a or b, so what is set through l reaches the Launch
            // itself. Both games run in the one directory and share SORUK.SCR, while their scripts
            // and outputs lie in subdirectories of their own.
            for (auto [l, name] : {std::pair{&a, "ANN"}, std::pair{&b, "BOB"}}) {
                fs::create_directory(dir + "/" + name);
                Write(dir + "/" + name + "/in.script", script(name));
                l->dir = dir;
                // A bound far above the 300 000 waited in the name entry: it ends a game that got
                // stuck without cutting a good one short.
                l->args = {"--headless", "--input", std::string(name) + "/in.script", "--max-retraces", "10000000"};
            }
            const auto t0 = Clock::now();
            const std::string outA = dir + "/ANN/.out", errA = dir + "/ANN/.err";
            const std::string outB = dir + "/BOB/.out", errB = dir + "/BOB/.err";
            // Both are started before either is awaited, or their name entries would not overlap.
            // Waiting for one after the other loses nothing, as each is waited for by its own pid.
            const pid_t pa = Spawn(a, outA, errA);
            const pid_t pb = Spawn(b, outB, errB);
            const Outcome oa = Await(pa, a, t0, outA, errA);
            const Outcome ob = Await(pb, b, t0, outB, errB);
            ASSERT_EQ(0, oa.status) << oa.err;
            ASSERT_EQ(0, ob.status) << ob.err;

            const std::string file = ReadFile(dir + "/SORUK.SCR");
            ASSERT_EQ(0u, file.size() % kRecordBytes) << "whole records only";
            int level1 = 0;
            std::size_t at = 0;
            for (std::size_t r = 0; r < file.size() / kRecordBytes; ++r)
                if (RecordMarker(file, r) == 1) ++level1, at = r;
            // Two records here would mean that each game had added a table of its own without
            // seeing the other's.
            ASSERT_EQ(1, level1) << "one table of level 1";
            std::vector<std::string> names;
            for (std::size_t i = 0; i < 10; ++i) names.push_back(RecordName(file, at, i));
            // Both at 3500, the later one first; the older entries below.
            EXPECT_TRUE((names[0] == "ANN" && names[1] == "BOB") || (names[0] == "BOB" && names[1] == "ANN"))
                << names[0] << " " << names[1];
            if (start.before.find(Record(1, eight)) == 0) {
                for (int i = 0; i < 8; ++i) EXPECT_EQ(eight[i].name, names[i + 2]);
            }
            // The other levels' tables are untouched.
            EXPECT_TRUE(start.before.empty() || file.find(others) != std::string::npos);
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    }
}

// ---------------------------------------------------------------------------
// A run ended from outside, and a capture one of whose files fails

// The files a run left half-written beside their places.
std::vector<std::string> Temporaries(const std::string& dir) {
    // Looks in the one directory and not below it, so a test that writes into a subdirectory must
    // ask for that one as well.
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".tmp") != std::string::npos) found.push_back(e.path().string());
    return found;
}

// Whether FFmpeg reads the video as one with a picture.
bool WholeVideo(const std::string& path) {
    // ffprobe decodes and counts the frames, and grep accepts a count that begins with 1 to 9, so
    // a video with no frames fails. The pipeline's status is grep's: if ffprobe is missing or
    // cannot read the file, the answer is false too.
    return std::system(("ffprobe -v error -select_streams v:0 -count_frames -show_entries stream=nb_read_frames -of "
                        "csv=p=0 '" +
                        path + "' 2>/dev/null | grep -q '^[1-9]'")
                           .c_str()) == 0;
}

// Has the program check a recording and gives its outcome; status 0 is what the tests take for a
// match. Its output replaces .stdout and .stderr in dir, which does no harm since the earlier
// Outcome already holds their text.
Outcome Verify(const std::string& dir, const std::string& recording) {
    Launch l;
    l.dir = dir;
    l.args = {"--headless", "--verify", recording};
    return RunProgram(l);
}

// The same signals count differently in the two modes: in a window they act as a normal close with
// status 0, while a headless run reports 128 plus the number, such as 130 for SIGINT.
TEST(HostileEndings, ASignalEndsTheRunWithItsFilesWhole) {
    const struct {
        const char* what;
        int signal;
        bool window;
        int status;
    } cases[] = {
        {"interrupt, headless", SIGINT, false, 128 + SIGINT},
        {"terminate, headless", SIGTERM, false, 128 + SIGTERM},
        {"hang-up, headless", SIGHUP, false, 128 + SIGHUP},
        {"hang-up, a window", SIGHUP, true, 0},
        {"interrupt, a window", SIGINT, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = TempDir();
        // The right key is pressed and never let go, so the signal finds the game with a key held.
        // The recording must still end properly and pass Verify.
        Write(dir + "/in.script",
              "shot up.png\nuntil getch\ntap space\nuntil getch\ntap space\nuntil play\n"
              "down right\nwait 1000000\n");
        Launch l;
        l.dir = dir;
        if (c.window) {
            l.args = {"--input", "in.script", "--record", "rec.txt", "--mute"};
            l.env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
        } else {
            // The encoder holds the game to a pace a signal can meet mid-play.
            l.args = {"--headless", "--input", "in.script", "--record", "rec.txt", "--capture",
                      "v.mp4",      "--wav",   "s.wav",     "--trace",  "t.jsonl"};
        }
        const Outcome o = RunProgram(l, [&](pid_t pid) {
            ASSERT_TRUE(WaitForFile(dir + "/up.png", 30));
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            ::kill(pid, c.signal);
        });
        ASSERT_FALSE(o.hung) << o.err;
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        // The keys played up to the signal are a whole recording of that game.
        const std::string rec = ReadFile(dir + "/rec.txt");
        EXPECT_NE(rec.find("\nend "), std::string::npos) << rec;
        const Outcome verified = Verify(dir, "rec.txt");
        EXPECT_EQ(verified.status, 0) << verified.err;
        if (!c.window) {
            EXPECT_NE(o.err.find("soruk: ended by signal " + std::to_string(c.signal)), std::string::npos) << o.err;
            EXPECT_TRUE(WholeVideo(dir + "/v.mp4"));
            // 44 000 bytes, far more than a header alone: there must be sound in the file as well.
            EXPECT_GT(fs::file_size(dir + "/s.wav"), 44u * 1000);
            EXPECT_GT(ReadFile(dir + "/t.jsonl").size(), 0u);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

TEST(HostileEndings, AKilledRunsTemporariesGoAtTheNextWriteOfTheirFile) {
    const std::string dir = TempDir();
    Write(dir + "/long.script", "until play\nwait 1000000\n");
    Write(dir + "/short.script", "wait 100\n");
    Launch l;
    l.dir = dir;
    l.args = {"--headless", "--input", "long.script", "--capture", "v.mp4", "--wav", "s.wav"};
    const Outcome killed = RunProgram(l, [&](pid_t pid) {
        // A temporary is named after its file, with ".tmp" and the writer's pid added, such as
        // s.wav.tmp1234. The program is started without a shell, so the pid given here is the one
        // in the name.
        ASSERT_TRUE(WaitForFile(dir + "/s.wav.tmp" + std::to_string(pid), 30));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ::kill(pid, SIGKILL);
    });
    EXPECT_EQ(killed.status, 128 + SIGKILL);
    // One for the video and one for the sound. SIGKILL cannot be caught, so the program had no
    // chance to remove them.
    EXPECT_EQ(Temporaries(dir).size(), 2u);  // nothing could clear them up
    // The output names must be the same as before, as the leftovers are cleared when their own
    // file is written again. The bound of 50 retraces cuts the script's wait of 100 short, hence
    // status 5, and the capture must be whole even so.
    l.args = {"--headless", "--input", "short.script", "--capture", "v.mp4", "--wav", "s.wav", "--max-retraces", "50"};
    const Outcome next = RunProgram(l);
    EXPECT_EQ(next.status, 5) << next.err;
    EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
    EXPECT_TRUE(WholeVideo(dir + "/v.mp4"));
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(HostileEndings, ACaptureIsWholeOrNotAtAll) {
    const std::string dir = TempDir();
    Write(dir + "/in.script", "until getch\ntap space\nuntil getch\ntap space\nuntil play\nwait 300\ntap esc\n");
    // The same name for the video and its sound is refused before anything is written.
    for (const auto& args : {std::vector<std::string>{"--capture", "x.mkv", "--wav", "x.mkv"},
                             std::vector<std::string>{"--capture", "x.mkv", "--wav", "./sub/../x.mkv"}}) {
        Launch l;
        l.dir = dir;
        l.args = {"--headless", "--input", "in.script"};
        l.args.insert(l.args.end(), args.begin(), args.end());
        // "./sub/../x.mkv" is the same file as "x.mkv" under another spelling, and leads there if
        // sub exists. Comparing the two texts would not be enough to notice it.
        fs::create_directories(dir + "/sub");
        const Outcome o = RunProgram(l);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find("--capture and --wav both name"), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(dir + "/x.mkv"));
    }
    // One file's disk fills up mid-game (64 KiB of room): the other is not
    // kept as if it were the whole game.
    for (const bool videoFails : {false, true}) {
        SCOPED_TRACE(videoFails ? "the video fails" : "the sound fails");
        // Not filled here, unlike in the table's cases: the file can be opened and begun, and runs
        // out of room partway through the game. The mount lies inside dir and goes at the end of
        // each turn.
        FullDisk full(dir + "/full");
        if (!full.Unavailable().empty()) GTEST_SKIP() << full.Unavailable();
        const std::string video = videoFails ? "full/v.mp4" : "v.mp4", sound = videoFails ? "s.wav" : "full/s.wav";
        Launch l;
        l.dir = dir;
        l.args = {"--headless", "--input", "in.script", "--record", "rec.txt", "--capture", video, "--wav", sound};
        const Outcome o = RunProgram(l);
        ASSERT_FALSE(o.hung) << o.err;
        EXPECT_EQ(o.status, 8) << o.err;
        // In the first turn the sound is the one that fails: failed is full/s.wav and dropped is
        // v.mp4. In the second it is full/v.mp4 and s.wav.
        const std::string failed = videoFails ? video : sound, dropped = videoFails ? sound : video;
        EXPECT_NE(o.err.find(failed + ": "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("not kept either: " + dropped), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(dir + "/" + video));
        EXPECT_FALSE(fs::exists(dir + "/" + sound));
        EXPECT_EQ(Temporaries(dir), std::vector<std::string>{});
        EXPECT_EQ(Temporaries(dir + "/full"), std::vector<std::string>{});
        // The recording is whole and kept: it is what the capture can be made again from.
        EXPECT_EQ(Verify(dir, "rec.txt").status, 0);
        // Removed so that the second turn's Verify cannot pass on the first turn's recording.
        fs::remove(dir + "/rec.txt");
    }
}

}  // namespace
