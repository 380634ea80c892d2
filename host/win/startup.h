// What the game's process needs of Windows before and around a run: a console
// when it was started from one, the command line in UTF-8, Ctrl+C and a closed
// console, and the places of the player's files.
#pragma once

#include <string>

namespace host::win {

// Call first: files open in binary, a GUI program started from cmd or
// PowerShell writes to their console, a double-clicked one shows its errors
// in a message box at exit; argv becomes the command line in UTF-8.
void StartProcess(int& argc, char**& argv);
// Whether standard error is that message box's text.
bool ErrorsShownAtExit();

// Ctrl+C, Ctrl+Break and a closed console end the run as the end of its input
// would (interrupt, or hang-up for the close); a second one ends it at once.
void CatchEndingEvents();

// %APPDATA%\soruk, made when missing; empty (reported) when it cannot be had.
std::string ScoreDirectory();

// The player's Pictures or Videos folder (as Windows names it) with SORUK in
// it, not made until a file goes there; empty when Windows names none.
std::string PicturesDirectory();
std::string VideosDirectory();

// %APPDATA%\soruk\soruk.conf; %LOCALAPPDATA%\soruk for the window's state.
std::string SettingsPath();
std::string StateDirectory();

}  // namespace host::win
