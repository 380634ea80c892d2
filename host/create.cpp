// Builds the session the command line asks for, on the device it wants. The
// window lives in a module of its own (soruk-sdl.so), beside the binary or in
// the installed library directory, so that a headless run never loads SDL.
#ifdef _WIN32
#include "host/win/startup.h"
#else
#include <dlfcn.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "host/create.h"
#include "host/files.h"
#include "host/headless/headless_device.h"
#include "host/module_loader.h"
#include "host/options.h"
#include "host/platform.h"
#include "host/process.h"
#include "host/replay/replays.h"
#include "host/session.h"

namespace host {
namespace {

// Started from a menu, standard error goes nowhere a player sees: an error
// that ends the game is shown in a message box too, with the same words.
void ShowToPlayer(const std::string& text) {
#ifdef _WIN32
    (void)text;
#else
    const auto named = [](const char* variable) {
        const char* value = std::getenv(variable);
        return value != nullptr && value[0] != '\0';
    };
    if (::isatty(STDERR_FILENO) || (!named("DISPLAY") && !named("WAYLAND_DISPLAY"))) return;
    std::string why;
    if (const auto* window = OpenModuleTable<WindowModule>(kWindowModule, kWindowEntry, why))
        if (window->showError(text.c_str())) return;
    // No window module of this build: SDL's own box, looked up by name as
    // the loader would (the game itself never links SDL).
    using Show = int (*)(std::uint32_t, const char*, const char*, void*);
    void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (auto show = sdl != nullptr ? reinterpret_cast<Show>(::dlsym(sdl, "SDL_ShowSimpleMessageBox")) : nullptr)
        show(0x10, "SORUK", text.c_str(), nullptr);  // SDL_MESSAGEBOX_ERROR
#endif
}

// The game prints its own errors on standard output, which a menu user sees
// no more than standard error.
void ShowGameError(const std::string& text) {
#ifdef _WIN32
    if (win::ErrorsShownAtExit()) std::fprintf(stderr, "%s\n", text.c_str());
#else
    ShowToPlayer(text);
#endif
}

std::unique_ptr<Device> WindowDevice(const Options& options, int& status) {
    std::string why;
    const auto* window = OpenModuleTable<WindowModule>(kWindowModule, kWindowEntry, why);
    if (window == nullptr) {
        const std::string text = "cannot open the window module " + std::string(kWindowModule) + ": " + why;
        std::fprintf(stderr, "soruk: %s (--headless needs none)\n", text.c_str());
        ShowToPlayer(text);
        status = kExitError;
        return nullptr;
    }
    std::unique_ptr<Device> device(window->open(options.window, options.presentation, why));
    if (!device) {
        std::fprintf(stderr, "soruk: %s\n", why.c_str());
        ShowToPlayer(why);
        status = kExitError;
    }
    return device;
}

#ifdef _WIN32
using win::PicturesDirectory;
using win::ScoreDirectory;
using win::VideosDirectory;
void CatchEndingSignals() {
    win::CatchEndingEvents();
}
#else
// The player's data directory, made when missing (private, as the base
// directory rules ask). A directory that cannot be made is reported and kept:
// the game then plays on without its score file rather than leave one in an
// unexpected place.
std::string ScoreDirectory() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        const passwd* pw = ::getpwuid(::getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    const std::string dir = UserDataDirectory(std::getenv("XDG_DATA_HOME"), home);
    if (dir.empty()) {
        std::fprintf(stderr, "soruk: no home directory for the score file; it stays in the current directory\n");
        return {};
    }
    for (std::size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string part = dir.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "soruk: cannot make %s: %s; the scores are not kept\n", part.c_str(),
                         std::strerror(errno));
            break;
        }
        if (slash == std::string::npos) break;
    }
    return dir;
}

// SORUK in the player's pictures or videos folder, as the desktop names it in
// user-dirs.dirs; made with its first file.
std::string MediaDirectory(const char* kind) {
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string userDirs;
    if (config != nullptr && config[0] == '/')
        userDirs = std::string(config) + "/user-dirs.dirs";
    else if (home != nullptr && home[0] != '\0')
        userDirs = std::string(home) + "/.config/user-dirs.dirs";
    // Unreadable or odd, the file names nothing: the usual folders stand.
    const FileRead read = userDirs.empty() ? FileRead{} : ReadRegularFile(userDirs, 64 * 1024);
    const std::string dir = UserMediaDirectory(read.text, kind, home);
    return dir.empty() ? dir : dir + "/SORUK";
}
std::string PicturesDirectory() {
    return MediaDirectory("PICTURES");
}
std::string VideosDirectory() {
    return MediaDirectory("VIDEOS");
}

// Interrupt, terminate and hang-up end the run as the end of its input would;
// a second one ends it at once. A write to a closed pipe or a dead display
// connection fails with EPIPE, and one past a size limit with EFBIG, which the
// writer reports, instead of killing the program before it can keep what it has.
void CatchEndingSignals() {
    struct sigaction ending {};
    ending.sa_handler = [](int signal) { Session::RequestEnd(signal); };
    ending.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&ending.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &ending, nullptr);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
    // A file-size limit makes a write fail with EFBIG, which the writer says,
    // instead of killing the game in the middle of the score file.
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}
#endif

// Whether this command line would open a window: only then may an error wait
// in a box for a click. The listings, help, settings written, verification
// and every headless run answer on standard error alone.
bool WantsWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        for (const char* quiet : {"--headless", "--scores", "--help", "-h", "--version", "--write-config", "--verify"})
            if (arg == quiet || arg.rfind(std::string(quiet) + "=", 0) == 0) return false;
    }
    return true;
}

// The scores of a game played here before they moved to the data directory
// are left where they are, and said.
void NoteScoresLeftHere(const std::string& filesDir) {
    std::error_code ec;
    const std::filesystem::path here(kScoreFile), kept = PathOf(filesDir) / kScoreFile;
    if (filesDir.empty() || !std::filesystem::is_regular_file(here, ec) || std::filesystem::exists(kept, ec) ||
        std::filesystem::equivalent(std::filesystem::current_path(ec), PathOf(filesDir), ec))
        return;
    std::fprintf(stderr,
                 "soruk: the scores are kept in %s; the %s here is left as it was (--no-user-scores plays on it)\n",
                 filesDir.c_str(), kScoreFile);
}

#ifndef _WIN32
// Set for a run the menu starts on a replay, which then ends at a new game.
constexpr const char* kWatchedFromMenu = "SORUK_WATCHED_FROM_MENU";

// The run the menu chose instead of this one: the same window's options, on
// an entry's replay or (level 0) a new game. Nothing that writes a file the
// run just left is passed on, nor a script or another replay.
void RunInstead(const std::vector<std::string>& args, int level, int rank) {
    static constexpr std::pair<const char*, int> kDropped[] = {
        {"--watch", 2}, {"--input", 1},        {"--record", 1},        {"--capture", 1},      {"--wav", 1},
        {"--trace", 1}, {"--capture-from", 1}, {"--capture-scale", 1}, {"--max-retraces", 1}, {"--verify", 1}};
    std::vector<std::string> next;
    for (std::size_t i = 0; i < args.size(); ++i) {
        int skip = -1;
        for (const auto& [name, values] : kDropped) {
            if (args[i] == name) skip = values;
            if (args[i].rfind(std::string(name) + "=", 0) == 0) skip = 0;
        }
        if (skip < 0 || i == 0)
            next.push_back(args[i]);
        else
            i += static_cast<std::size_t>(skip);
    }
    if (level > 0) {
        next.insert(next.end(), {"--watch", std::to_string(level), std::to_string(rank)});
        ::setenv(kWatchedFromMenu, "1", 1);
    } else {
        ::unsetenv(kWatchedFromMenu);
    }
    const std::string why = RunSelfInstead(next);
    std::fprintf(stderr, "soruk: the game could not start again for the replay: %s\n", why.c_str());
}
#endif

}  // namespace

std::optional<Launch> ReadCommandLine(int argc, char** argv, int& status) {
#ifdef _WIN32
    win::StartProcess(argc, argv);
#endif
    std::string settingsError;
    auto options = ParseOptions(argc, argv, status, &settingsError);
    if (!options) {
        if (!settingsError.empty() && WantsWindow(argc, argv)) ShowToPlayer(settingsError);
        return std::nullopt;
    }
    Launch launch;
    launch.args.assign(argv, argv + argc);
    launch.filesDir = options->userScores ? ScoreDirectory() : std::string();
    if (!options->headless && !options->scores) {
        // A player's shots and videos go where the player keeps pictures, never
        // into whatever directory the game was started from.
        if (options->session.shotsDir.empty()) options->session.shotsDir = PicturesDirectory();
        if (options->session.videosDir.empty()) options->session.videosDir = VideosDirectory();
        NoteScoresLeftHere(launch.filesDir);
    }
    if (options->scores) launch.verb = Launch::Verb::ListScores;
    if (!options->watch.empty()) {
        launch.verb = Launch::Verb::Watch;
        launch.level = options->watch[0];
        launch.rank = options->watch[1];
    }
    launch.options = std::make_shared<const Options>(std::move(*options));
    status = kExitNormal;
    return launch;
}

std::unique_ptr<Host> Create(const Launch& launch, int& status, std::string& filesDir) {
    const Options& options = *launch.options;
    SessionOptions run = options.session;
    // A replay watched is played as any script in the window, on its own score file.
    if (launch.verb == Launch::Verb::Watch) run.input = launch.replay;
    run.filesDir = launch.filesDir;
    auto session = Session::Make(run, options.presentation, status);
    if (!session) return nullptr;
    session->UseScoreFormat(launch.scores);
    if (launch.verb == Launch::Verb::Watch) session->Watch(launch.watched);
    filesDir = session->FilesDirectory();
    auto device = options.headless ? MakeHeadlessDevice() : WindowDevice(options, status);
    if (!device) return nullptr;
    session->Attach(std::move(device));
    if (!options.headless) session->TellPlayer(ShowGameError);
#ifndef _WIN32
    if (!options.headless) {
        const char* marked = std::getenv(kWatchedFromMenu);
        session->Relaunch([args = launch.args](int level, int rank) { RunInstead(args, level, rank); },
                          launch.verb == Launch::Verb::Watch && marked != nullptr && std::string(marked) == "1");
        ::unsetenv(kWatchedFromMenu);
    }
#endif
    CatchEndingSignals();
    return session;
}

}  // namespace host
