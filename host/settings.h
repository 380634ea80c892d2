// The settings file the player keeps beside other programs' settings:
// $XDG_CONFIG_HOME/soruk/soruk.conf (by default ~/.config/soruk/soruk.conf),
// plain "key = value" lines, "#" starts a comment. The command line overrides it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"

namespace host {

// Empty when neither XDG_CONFIG_HOME nor HOME says where settings live.
std::string DefaultSettingsPath();

// Applies the settings in text to options. On a bad line returns false with
// error "NAME:LINE: why".
bool ParseSettings(std::string_view text, const std::string& name, Options& options, std::string& error);

// Reads the file at path: a regular file only (a FIFO, a device, a
// directory or a loop of links is refused at once). A file that does not
// exist is no error unless required (named by --config).
bool LoadSettings(const std::string& path, bool required, Options& options, std::string& error);

// Every setting of options, each with a comment, as the file holds them.
std::string SettingsText(const Options& options);

// Writes SettingsText to path (making its directory), replacing any file
// there only once the new one is complete. Through a symbolic link it is the
// link's target that is replaced, and the link stays.
bool WriteSettings(const std::string& path, const Options& options, std::string& error);

// One setting the game's menu changed: its new value, or none to take its
// line out so that the default holds.
struct SettingChange {
    std::string key;
    std::optional<std::string> value;
    friend bool operator==(const SettingChange&, const SettingChange&) = default;
};

// text with the changes made: a named key's line keeps its place and its
// comment, a key not there yet goes at the end, and every other line (the
// player's own, comments, blank ones) is kept as it was.
std::string ChangeSettings(std::string_view text, const std::vector<SettingChange>& changes);

// ChangeSettings on the file at path (an empty one if there is none yet),
// written whole or not at all, through a symbolic link as WriteSettings
// does. Refused, the file untouched, if it or the result would not read.
bool SaveSettings(const std::string& path, const std::vector<SettingChange>& changes, std::string& error);

// The help as --help prints it, and every name the command line takes (the
// --no- forms too), so that the help and the manual can be held to them.
// (Here, not in options.h: that header is part of the modules' interface.)
std::string HelpText();
std::vector<std::string> OptionNames();

}  // namespace host
