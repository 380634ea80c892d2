// The settings file: where it lives, what it may say, how the command line
// overrides it, and its errors (the program's own use of it: tests/).
#include "host/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/options.h"
#include "tests/support/run.h"
#include "tests/support/settings_env.h"

namespace {

namespace fs = std::filesystem;

// Checks the settings file from both ends: the option parser that finds and reads it, and
// ParseSettings called directly on text. The first two tests work through the fixture, whose
// environment variables and files decide what a parse with given arguments sees, so the order of
// steps within a test matters. Values go from the defaults through the file to the arguments, and
// each layer is told apart by giving it a different value. The last test needs no file: it feeds
// one broken text after another to ParseSettings and compares the whole error message.
class SettingsTest : public soruk_test::SettingsEnv {};

TEST_F(SettingsTest, TheFileLivesUnderXdgConfigHomeElseHome) {
    // Each step takes away one more source of the path and nothing is put back, so these checks
    // hold only in this order.
    EXPECT_EQ(host::DefaultSettingsPath(), dir_ + "/config/soruk/soruk.conf");
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // not absolute: ignored
    EXPECT_EQ(host::DefaultSettingsPath(), dir_ + "/home/.config/soruk/soruk.conf");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(host::DefaultSettingsPath(), dir_ + "/home/.config/soruk/soruk.conf");
    ::unsetenv("HOME");
    EXPECT_EQ(host::DefaultSettingsPath(), "");
}

TEST_F(SettingsTest, TheCommandLineOverridesTheFileWhichOverridesTheDefaults) {
    // The lines vary in form on purpose: a comment after a value, leading spaces, and no spaces
    // around "=".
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
          "pad.north = none\n");
    int status = 0;
    auto o = Parse({}, status);
    // ASSERT rather than EXPECT, since everything below dereferences o.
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
    // The file names z and s only, so x shows that rebinding some keys leaves the others at their
    // defaults.
    EXPECT_EQ(host::BindingName(o->window.bindings.ForKey(*host::KeyByName("x"))), "x");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForPad(host::PadInput::East)), "space");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForPad(host::PadInput::North)), "none");
    EXPECT_EQ(host::BindingName(o->window.bindings.ForPad(host::PadInput::South)), "space");  // default kept
    EXPECT_EQ(o->config, DefaultFile());

    // The file stays as written above; each argument here contradicts it or, like --mute, sets
    // what it leaves out.
    o = Parse(
        {"--no-fullscreen", "--scale", "4", "--speaker", "cone", "--no-square-pixels", "--mute", "--no-user-scores"},
        status);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->window.fullscreen);
    EXPECT_EQ(o->window.scale, 4);
    EXPECT_EQ(o->presentation.speaker, host::SpeakerModel::Cone);
    EXPECT_FALSE(o->presentation.squarePixels);
    EXPECT_TRUE(o->presentation.mute);
    EXPECT_FALSE(o->userScores);
    EXPECT_EQ(o->presentation.volume, 40);  // the file's, where the command line says nothing

    // --config names another file, and the default one is not read.
    const std::string other = Write(dir_ + "/other.conf", "volume = 7\n");
    o = Parse({"--config", other}, status);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->presentation.volume, 7);
    // 0 can only be the default: a file may say 1 to 16. Had the default file been read as well,
    // this would be 2.
    EXPECT_EQ(o->window.scale, 0);
    EXPECT_FALSE(o->window.fullscreen);

    // A headless run plays its script whatever the player's window settings say.
    Write(DefaultFile(), "scale = 99\n");
    // 99 is out of range, so this parse would fail if the file were read; success with an empty
    // config path shows it was skipped.
    o = Parse({"--headless", "--input", "x.script"}, status);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->config, "");
}

TEST_F(SettingsTest, ABadLineIsRefusedWithItsFileAndLine) {
    // The error leaves out the file name, which is added when comparing. Numbers start at 2
    // because a good line goes before each text; a setting given twice is reported at its second
    // line, hence 3.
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
        {"key.banana = left\n", "2: no key is called \"banana\""},
        {"key.z = banana\n", "2: a key presses a key (a script key name) or none, not \"banana\""},
        {"key.z = next\n", "2: a key presses a key (a script key name) or none, not \"next\""},
        {"pad.trigger = space\n", "2: a gamepad has no \"trigger\""},
        {"pad.south = fire\n", "2: a button presses a key (a script key name), next, pause or none, not \"fire\""},
        {"mute = yes\nmute = no\n", "3: \"mute\" is set twice"},
        {"mute = yes\n", "2: not a line of text"},  // with a NUL put in below
    };
    for (const Case& c : cases) {
        // Fresh options for each case, with a volume that no text here sets, so a change would
        // show.
        host::Options o;
        o.presentation.volume = 33;
        std::string error;
        // The first line is fine; the error names the line it is on.
        std::string full = "stats = no\n";
        full.append(c.text, std::char_traits<char>::length(c.text));
        if (std::string_view(c.error).find("not a line of text") != std::string_view::npos)
            full.insert(full.size() - 1, 1, '\0');
        EXPECT_FALSE(host::ParseSettings(full, "my.conf", o, error)) << c.text;
        // The whole message must match, for example "my.conf:2: no key before "="".
        EXPECT_EQ(error, std::string("my.conf:") + c.error) << c.text;
        EXPECT_EQ(o.presentation.volume, 33) << "a bad file changes nothing: " << c.text;
    }
}

}  // namespace
