#include "host/win/startup.h"

#include <windows.h>  // first: shellapi.h needs its types

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/session.h"
#include "host/win/utf8.h"

namespace host::win {
namespace {

std::string errorLog;  // where stderr goes when there is no console to show it
bool showAtExit = false;

bool Usable(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    return h != nullptr && h != INVALID_HANDLE_VALUE && ::GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// A double-clicked game has nowhere to print: what it wrote to stderr is
// shown in a message box when it ends.
void ShowErrors() {
    std::fflush(stderr);
    std::FILE* log = ::_wfopen(Wide(errorLog).c_str(), L"rb");
    std::string text;
    if (log != nullptr) {
        char piece[4096];
        for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, log)) > 0;) text.append(piece, n);
        std::fclose(log);
    }
    std::fclose(stderr);
    ::DeleteFileW(Wide(errorLog).c_str());
    if (text.empty()) return;
    if (text.size() > 4000) text = text.substr(0, 4000) + "\n...";
    ::MessageBoxW(nullptr, Wide(text).c_str(), L"SORUK", MB_OK | MB_ICONERROR);
}

std::string KnownFolder(REFKNOWNFOLDERID id) {
    wchar_t* path = nullptr;
    std::string dir;
    if (::SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path) == S_OK) dir = Utf8(path);
    ::CoTaskMemFree(path);
    return dir;
}

std::atomic<int> endings{0};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (endings.fetch_add(1) > 0) return FALSE;  // the second: the system ends the process
    const bool closed = event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
    Session::RequestEnd(closed ? SIGHUP : SIGINT);
    // For a closed console the process ends when this returns: it waits for
    // the run to end on its own (the system allows it a few seconds).
    if (closed) ::Sleep(INFINITE);
    return TRUE;
}

}  // namespace

void StartProcess(int& argc, char**& argv) {
    _fmode = _O_BINARY;
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        ::SetConsoleOutputCP(CP_UTF8);
        // Redirected output (soruk --help > file) keeps its place.
        if (!Usable(STD_OUTPUT_HANDLE)) std::freopen("CONOUT$", "w", stdout);
        if (!Usable(STD_ERROR_HANDLE)) std::freopen("CONOUT$", "w", stderr);
    } else if (!Usable(STD_ERROR_HANDLE)) {
        wchar_t dir[MAX_PATH + 1];
        const DWORD n = ::GetTempPathW(MAX_PATH + 1, dir);
        if (n > 0 && n <= MAX_PATH) {
            errorLog = Utf8(dir) + "soruk-errors-" + std::to_string(::GetCurrentProcessId()) + ".txt";
            if (::_wfreopen(Wide(errorLog).c_str(), L"wb", stderr) != nullptr) {
                showAtExit = true;
                std::atexit(ShowErrors);
            }
        }
    }
    // The command line as typed, in UTF-8, whatever the code page.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) return;
    static std::vector<std::string> args;
    static std::vector<char*> pointers;
    for (int i = 0; i < count; ++i) args.push_back(Utf8(wide[i]));
    ::LocalFree(wide);
    for (auto& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    argc = count;
    argv = pointers.data();
}

bool ErrorsShownAtExit() {
    return showAtExit;
}

void CatchEndingEvents() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

std::string ScoreDirectory() {
    const std::string roaming = KnownFolder(FOLDERID_RoamingAppData);
    if (roaming.empty()) {
        std::fprintf(stderr,
                     "soruk: no application data folder for the score file; it stays in the current directory\n");
        return {};
    }
    const std::string dir = roaming + "\\soruk";
    if (!::CreateDirectoryW(Wide(dir).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        std::fprintf(stderr, "soruk: cannot make %s (error %lu); the scores are not kept\n", dir.c_str(),
                     ::GetLastError());
    return dir;
}

std::string PicturesDirectory() {
    const std::string pictures = KnownFolder(FOLDERID_Pictures);
    return pictures.empty() ? std::string() : pictures + "\\SORUK";
}

std::string VideosDirectory() {
    const std::string videos = KnownFolder(FOLDERID_Videos);
    return videos.empty() ? std::string() : videos + "\\SORUK";
}

std::string SettingsPath() {
    const std::string roaming = KnownFolder(FOLDERID_RoamingAppData);
    return roaming.empty() ? std::string() : roaming + "\\soruk\\soruk.conf";
}

std::string StateDirectory() {
    const std::string local = KnownFolder(FOLDERID_LocalAppData);
    return local.empty() ? std::string() : local + "\\soruk";
}

}  // namespace host::win
