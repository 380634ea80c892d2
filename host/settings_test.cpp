// The settings file: where it lives, what it may say, how the command line
// overrides it, and its errors (the program's own use of it: tests/).
#include "host/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/options.h"
#include "tests/support/run.h"
#include "tests/support/settings_env.h"

namespace {

namespace fs = std::filesystem;

// Checks the settings code from four sides: where the file is looked for, how its text becomes
// options, how changes are put back into that text, and how the result reaches the disk. The class
// adds nothing to SettingsEnv; the tests take their directory dir_, the default path and the Write
// and Parse helpers from that base. Two tests go through files on disk, with Parse for a command
// line and SaveSettings for the menu's changes, while the tables in between hand strings straight
// to ParseSettings and ChangeSettings. ParseSettings and SettingsText are also held against each
// other, so a setting has to be known to both.
class SettingsTest : public soruk_test::SettingsEnv {};

// Takes the sources of the path away one at a time, so the order of the steps matters: HOME must
// still be set while XDG_CONFIG_HOME is being ruled out, and goes last.
TEST_F(SettingsTest, TheFileLivesUnderXdgConfigHomeElseHome) {
    EXPECT_EQ(host::DefaultSettingsPath(), dir_ + "/config/soruk/soruk.conf");
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
    // The fallback adds .config itself: HOME is dir_/home here, while XDG_CONFIG_HOME above
    // already stood for the whole config directory.
    EXPECT_EQ(host::DefaultSettingsPath(), dir_ + "/home/.config/soruk/soruk.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(host::DefaultSettingsPath(), dir_ + "/home/.config/soruk/soruk.conf");
    ::unsetenv("HOME");
    // With neither variable left the answer is an empty string, not a path relative to the working
    // directory.
    EXPECT_EQ(host::DefaultSettingsPath(), "");
}

// Each Parse below gives a whole new set of options, so a value that was not on that command line
// must have come from the file or the defaults. The two are told apart by giving the file values
// that differ from the defaults.
TEST_F(SettingsTest, TheCommandLineOverridesTheFileWhichOverridesTheDefaults) {
    // The lines also vary the layout on purpose: blanks before a key, no blanks around "=", a
    // comment after a value, and both yes and on for true.
    Write(DefaultFile(),
          "# mine\n"
          "fullscreen = yes\n"
          "scale = 2   # small\n"
          "  volume=40\n"
          "speaker = raw\n"
          "square-pixels = on\n"
          "display = 1\n"
          "user-scores = yes\n"
          "dead-zone = 50\n"
          "key.z = left\n"
          "key.s = none\n"
          "pad.east = space\n"
          "pad.north = none\n"
          "look = crt\n"
          "vsync = yes\n");
    int status = 0;
    auto o = Parse({}, status);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->window.fullscreen);
    EXPECT_EQ(o->window.scale, 2);
    EXPECT_EQ(o->presentation.volume, 40);
    EXPECT_EQ(o->presentation.speaker, host::SpeakerModel::Raw);
    EXPECT_TRUE(o->presentation.squarePixels);
    EXPECT_EQ(o->window.display, 1);
    EXPECT_TRUE(o->userScores);
    EXPECT_FALSE(o->presentation.mute);  // not in the file: the default
    EXPECT_EQ(o->window.bindings.deadZone, 50);
    EXPECT_EQ(host::BindingName(o->window.bindings.ForKey(*host::KeyByName("z"))), "left");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForKey(*host::KeyByName("s"))), "none");
    // The file has no line for x, so the key still presses itself: key lines change single
    // bindings and do not replace the whole set.
    EXPECT_EQ(host::BindingName(o->window.bindings.ForKey(*host::KeyByName("x"))), "x");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForPad(host::PadInput::East)), "space");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForPad(host::PadInput::North)), "none");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForPad(host::PadInput::South)), "space");  // default kept
    EXPECT_EQ(o->window.look, host::Look::Crt);
    EXPECT_TRUE(o->window.vsync);
    // The options remember which file they were read from.
    EXPECT_EQ(o->config, DefaultFile());

    o = Parse({"--look", "sharp"}, status);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->window.look, host::Look::Sharp);
    EXPECT_TRUE(o->window.vsync);  // the file's

    // The --no- forms are needed to turn off what the file turned on; leaving out --fullscreen
    // would keep the file's yes. Look and volume are not named here, so they show that one
    // override does not drop the rest of the file.
    o = Parse({"--no-fullscreen", "--scale", "4", "--speaker", "cone", "--no-square-pixels", "--mute",
               "--no-user-scores", "--no-vsync"},
              status);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->window.fullscreen);
    EXPECT_EQ(o->window.scale, 4);
    EXPECT_EQ(o->presentation.speaker, host::SpeakerModel::Cone);
    EXPECT_FALSE(o->presentation.squarePixels);
    EXPECT_TRUE(o->presentation.mute);
    EXPECT_FALSE(o->userScores);
    EXPECT_FALSE(o->window.vsync);
    EXPECT_EQ(o->window.look, host::Look::Crt);  // the file's
    EXPECT_EQ(o->presentation.volume, 40);       // the file's, where the command line says nothing

    // --config names another file, and the default one is not read.
    const std::string other = Write(dir_ + "/other.conf", "volume = 7\n");
    o = Parse({"--config", other}, status);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->presentation.volume, 7);
    // The default file still says scale = 2 and fullscreen = yes, so 0 and false show that the two
    // files are not merged. 0 is the scale when nothing sets one; a file cannot ask for it, since
    // its range starts at 1.
    EXPECT_EQ(o->window.scale, 0);
    EXPECT_FALSE(o->window.fullscreen);

    // A headless run plays its script whatever the player's window settings say.
    Write(DefaultFile(), "scale = 99\n");
    o = Parse({"--headless", "--input", "x.script"}, status);
    // The 99 just written is out of range and would be refused if the file were read, so success
    // alone shows that it was skipped. The empty config below says the same.
    ASSERT_TRUE(o);
    EXPECT_EQ(o->config, "");
}

TEST_F(SettingsTest, ABadLineIsRefusedWithItsFileAndLine) {
    // One line of text to refuse, and the error expected after the file's name. The number in it
    // counts the good line that the loop puts in front.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"scale 3\n", "2: expected \"key = value\""},
        {"= 3\n", "2: no key before \"=\""},
        {"scale =\n", "2: no value after \"=\""},
        {"scale = # three\n", "2: no value after \"=\""},
        {"colour = blue\n", "2: no setting is called \"colour\""},
        {"scale = 0\n", "2: \"scale\" is a whole number from 1 to 16, not \"0\""},
        {"scale = 17\n", "2: \"scale\" is a whole number from 1 to 16, not \"17\""},
        {"scale = 3x\n", "2: \"scale\" is a whole number from 1 to 16, not \"3x\""},
        {"volume = -1\n", "2: \"volume\" is a whole number from 0 to 100, not \"-1\""},
        {"dead-zone = 96\n", "2: \"dead-zone\" is a whole number from 0 to 95, not \"96\""},
        {"fullscreen = maybe\n", "2: \"fullscreen\" is yes or no, not \"maybe\""},
        {"speaker = horn\n", "2: \"speaker\" is cone or raw, not \"horn\""},
        {"look = soft\n", "2: \"look\" is sharp or crt, not \"soft\""},
        {"key.banana = left\n", "2: no key is called \"banana\""},
        {"key.z = banana\n", "2: a key presses a key (a script key name) or none, not \"banana\""},
        {"key.z = next\n", "2: a key presses a key (a script key name) or none, not \"next\""},
        {"pad.trigger = space\n", "2: a gamepad has no \"trigger\""},
        {"pad.south = fire\n",
         "2: a button presses a key (a script key name), next, a window's action or none, not \"fire\""},
        {"mute = yes\nmute = no\n", "3: \"mute\" is set twice"},
        {"mute = yes\n", "2: not a line of text"},  // with a NUL put in below
    };
    for (const Case& c : cases) {
        host::Options o;
        // Set by hand so that a refused file that still reset or overwrote the options would show
        // up in the check at the end of the loop.
        o.presentation.volume = 33;
        std::string error;
        // The first line is fine; the error names the line it is on.
        std::string full = "stats = no\n";
        full.append(c.text, std::char_traits<char>::length(c.text));
        if (std::string_view(c.error).find("not a line of text") != std::string_view::npos)
            full.insert(full.size() - 1, 1, '\0');
        EXPECT_FALSE(host::ParseSettings(full, "my.conf", o, error)) << c.text;
        // The name given to ParseSettings is used as it stands at the front of the error; no such
        // file has to exist.
        EXPECT_EQ(error, std::string("my.conf:") + c.error) << c.text;
        EXPECT_EQ(o.presentation.volume, 33) << "a bad file changes nothing: " << c.text;
    }
}

// Every key the file may hold, at the ends of its range and in each spelling
// of yes and no, sets its own setting and nothing else: the options read are
// the defaults with that one change, as the file written from them says.
TEST_F(SettingsTest, EachKeySetsItsOwnSettingAndNothingElse) {
    using O = host::Options;
    // Pairs a line of the file with the same change made directly in code. The ends of a range
    // appear as two cases, such as scale 1 and 16, and the spellings of yes and no are spread over
    // the switches.
    const struct {
        const char* line;
        std::function<void(O&)> set;
    } cases[] = {
        {"fullscreen = yes", [](O& o) { o.window.fullscreen = true; }},
        {"square-pixels = true", [](O& o) { o.presentation.squarePixels = true; }},
        {"mute = on", [](O& o) { o.presentation.mute = true; }},
        {"stats = 1", [](O& o) { o.window.stats = true; }},
        {"user-scores = yes", [](O& o) { o.userScores = true; }},
        {"pause-unfocused = no", [](O& o) { o.window.pauseUnfocused = false; }},
        {"mute-unfocused = false", [](O& o) { o.window.muteUnfocused = false; }},
        {"notes = off", [](O& o) { o.window.notes = false; }},
        {"remember-window = 0", [](O& o) { o.window.rememberWindow = false; }},
        {"scale = 1", [](O& o) { o.window.scale = 1; }},
        {"scale = 16", [](O& o) { o.window.scale = 16; }},
        {"volume = 0", [](O& o) { o.presentation.volume = 0; }},
        {"volume = 100", [](O& o) { o.presentation.volume = 100; }},
        {"display = 0", [](O& o) { o.window.display = 0; }},
        {"display = 63", [](O& o) { o.window.display = 63; }},
        {"dead-zone = 0", [](O& o) { o.window.bindings.deadZone = 0; }},
        {"dead-zone = 95", [](O& o) { o.window.bindings.deadZone = 95; }},
        {"speaker = raw", [](O& o) { o.presentation.speaker = host::SpeakerModel::Raw; }},
        {"look = crt", [](O& o) { o.window.look = host::Look::Crt; }},
        {"vsync = yes", [](O& o) { o.window.vsync = true; }},
        {"key.tab = tab",
         [](O& o) { o.window.bindings.SetKey(*host::KeyByName("tab"), *host::BindingByName("tab", false)); }},
        {"key.x = none", [](O& o) { o.window.bindings.SetKey(*host::KeyByName("x"), {}); }},
        {"pad.guide = next",
         [](O& o) {
             // Gamepad bindings sit in an array indexed by the value of PadInput, hence the cast.
             // Next, like the window's actions below, presses no key, so the second part of the
             // binding stays empty.
             o.window.bindings.pad[static_cast<int>(host::PadInput::Guide)] = {host::Binding::Kind::Next, {}};
         }},
        {"pad.north = pause",
         [](O& o) {
             o.window.bindings.pad[static_cast<int>(host::PadInput::North)] = {host::Binding::Kind::Pause, {}};
         }},
        {"pad.south = none", [](O& o) { o.window.bindings.pad[static_cast<int>(host::PadInput::South)] = {}; }},
        {"host.shot = f11", [](O& o) { o.window.bindings.hostKeys[static_cast<int>(host::HostAction::Shot)] = "f11"; }},
        {"host.pause = none",
         [](O& o) { o.window.bindings.hostKeys[static_cast<int>(host::HostAction::Pause)] = "none"; }},
        {"pad.north = shot",
         [](O& o) {
             o.window.bindings.pad[static_cast<int>(host::PadInput::North)] = {host::Binding::Kind::Shot, {}};
         }},
        {"pad.north = menu",
         [](O& o) {
             o.window.bindings.pad[static_cast<int>(host::PadInput::North)] = {host::Binding::Kind::Menu, {}};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Both start from the defaults: one is changed by the parser, the other by the case's
        // function.
        host::Options read, want;
        std::string error;
        ASSERT_TRUE(host::ParseSettings(std::string(c.line) + "\n", "my.conf", read, error)) << error;
        c.set(want);
        // Comparing the two as written text covers every setting that SettingsText writes, so a
        // line that also disturbed another setting fails here. A new setting has to be added to
        // SettingsText before this check can see it.
        EXPECT_EQ(host::SettingsText(read), host::SettingsText(want));
    }
    // And one step past each end is refused.
    for (const char* line :
         {"scale = 0", "scale = 17", "volume = -1", "volume = 101", "display = -1", "display = 64", "dead-zone = -1",
          "dead-zone = 96", "stats = 2", "key.tab = next", "key.tab = pause", "key.tab = menu", "host.shot = f13",
          "host.jump = f1", "host.menu = next", "look = CRT", "look = soft", "vsync = sometimes"}) {
        // Besides numbers outside their range, the list holds words that are valid elsewhere:
        // next, pause and menu work on a gamepad button but not on a key, and CRT shows that the
        // case of letters counts.
        host::Options o;
        std::string error;
        EXPECT_FALSE(host::ParseSettings(std::string(line) + "\n", "my.conf", o, error)) << line;
    }
}

// The menu sets one key and keeps the rest: the player's lines, comments and
// line ends stay as they were.
TEST_F(SettingsTest, AChangeSetsItsKeyAndKeepsEveryOtherLine) {
    using C = std::vector<host::SettingChange>;
    // The expected text is compared byte for byte, so blanks and line ends count. In "scale=2#
    // small" the comment starts at column 7, but "scale = 12" needs 10 characters, so it moves on
    // behind one blank; "volume = 40" is as long as the old value and leaves its comment where it
    // was.
    const struct {
        const char* what;
        const char* text;
        // Changes to keys already in the text are made in place, whatever their position in this
        // list; the others are appended in list order. That is why pad.guide comes before key.k in
        // the last but one case, with mute still on the first line.
        C changes;
        const char* want;
    } cases[] = {
        {"a value in place, its comment kept", "# mine\nvolume = 80   # quiet, the neighbours\nmute = no\n",
         C{{"volume", "40"}}, "# mine\nvolume = 40   # quiet, the neighbours\nmute = no\n"},
        {"a longer value pushes the comment on", "scale=2# small\n", C{{"scale", "12"}}, "scale = 12 # small\n"},
        {"a key not there goes at the end", "# mine\n\nmute = no", C{{"volume", "40"}},
         "# mine\n\nmute = no\nvolume = 40\n"},
        {"none takes the line out", "key.k = space\n# keep\nkey.j = left\n", C{{"key.k", std::nullopt}},
         "# keep\nkey.j = left\n"},
        {"none of a key not there changes nothing", "# keep\n", C{{"key.k", std::nullopt}}, "# keep\n"},
        {"a commented-out key stays a comment", "# volume = 10\n", C{{"volume", "40"}}, "# volume = 10\nvolume = 40\n"},
        {"another key with the same start stays", "volume-x = 1\n", C{{"volume", "40"}}, "volume-x = 1\nvolume = 40\n"},
        {"CRLF lines keep their ends", "mute = no\r\nvolume = 1\r\n", C{{"volume", "2"}},
         "mute = no\r\nvolume = 2\r\n"},
        {"many at once, the new in order", "mute = no\n",
         C{{"pad.guide", "pause"}, {"mute", "yes"}, {"key.k", "space"}},
         "mute = yes\npad.guide = pause\nkey.k = space\n"},
        {"an empty file", "", C{{"volume", "40"}}, "volume = 40\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Where the text does not end in a newline, one has to be added before a new key, or "mute
        // = no" and "volume = 40" would run together on one line.
        EXPECT_EQ(host::ChangeSettings(c.text, c.changes), c.want);
    }
}

TEST_F(SettingsTest, ASavedChangeIsWrittenWholeThroughALinkOrNotAtAll) {
    std::string error;
    // No file yet: made, with its directory.
    ASSERT_TRUE(host::SaveSettings(DefaultFile(), {{"volume", "30"}}, error)) << error;
    // The new file holds only the changed key, not the full set of settings, so everything else
    // goes on following the defaults.
    EXPECT_EQ(soruk_test::ReadFile(DefaultFile()), "volume = 30\n");
    // Through a link into the player's dotfiles: the target changes, the link stays.
    const std::string real = Write(dir_ + "/dotfiles/soruk.conf", "# from my dotfiles\nvolume = 30\n");
    // The file saved above is in the way: a symbolic link cannot be made where something already
    // exists.
    fs::remove(DefaultFile());
    fs::create_symlink(real, DefaultFile());
    ASSERT_TRUE(host::SaveSettings(DefaultFile(), {{"volume", "60"}}, error)) << error;
    // is_symlink looks at the path itself without following it, so it would fail if the save had
    // put a regular file in place of the link.
    EXPECT_TRUE(fs::is_symlink(DefaultFile()));
    EXPECT_EQ(soruk_test::ReadFile(real), "# from my dotfiles\nvolume = 60\n");
    // A file the game would not read is left as it is; so is a value it would refuse.
    Write(real, "volume = loud\n");
    // The change itself is fine; it is the line already in the file that cannot be read. The error
    // points at that line, number 1, so the player can find it.
    EXPECT_FALSE(host::SaveSettings(DefaultFile(), {{"mute", "yes"}}, error));
    EXPECT_NE(error.find(":1: "), std::string::npos) << error;
    EXPECT_EQ(soruk_test::ReadFile(real), "volume = loud\n");
    Write(real, "volume = 1\n");
    // Now the other way round: the file reads well, but 500 is above the limit of 100, so the
    // result would not.
    EXPECT_FALSE(host::SaveSettings(DefaultFile(), {{"volume", "500"}}, error));
    EXPECT_EQ(soruk_test::ReadFile(real), "volume = 1\n");
    // A directory where the file belongs is said, not replaced.
    fs::remove(DefaultFile());
    // The remove before this takes away only the link, not the file it points to, which frees the
    // path for a directory.
    fs::create_directories(DefaultFile());
    EXPECT_FALSE(host::SaveSettings(DefaultFile(), {{"volume", "2"}}, error));
    EXPECT_TRUE(fs::is_directory(DefaultFile()));
}

}  // namespace
