// The menu's own rules: what a rebinding does to the other keys, when a
// change is saved, when Quit asks, the pad's host actions, where the mouse
// points. Its drawing and its keys in the real window: tests/.
#include "host/sdl/menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

using host::Binding;
using host::MenuKey;
using host::PadInput;
using Saves = std::vector<host::SettingChange>;

host::KeyCode K(const char* name) {
    return *host::KeyByName(name);
}

class MenuTest : public ::testing::Test {
protected:
    MenuTest() : menu_(window_, presentation_) {}

    // From the first page to an item of a page, by the keys a player presses.
    void To(int page, int item) {
        menu_.Open(inPlay_, 4);
        for (int i = 0; i < page; ++i) menu_.Key(MenuKey::Down);
        menu_.Key(MenuKey::Enter);
        for (int i = 0; i < item; ++i) menu_.Key(MenuKey::Down);
    }
    // Keys: the action's row (0 is LEFT), listening for a press.
    void Listen(int action) {
        To(4, action);
        menu_.Key(MenuKey::Enter);
        ASSERT_TRUE(menu_.Listening());
    }
    void Press(const std::string& name) { menu_.PressedKey(host::KeyByName(name), name); }
    std::string Chosen() const { return menu_.Lines()[static_cast<std::size_t>(menu_.Selected())]; }
    std::string Said() const {
        const auto lines = menu_.Lines();
        return lines.back();
    }
    static std::string Value(const Saves& saves, const std::string& key) {
        std::string value = "(not saved)";
        for (const auto& s : saves)
            if (s.key == key) value = s.value ? *s.value : "(line out)";
        return value;
    }

    host::WindowOptions window_;
    host::Presentation presentation_;
    bool inPlay_ = true;
    host::Menu menu_;
};

TEST_F(MenuTest, AKeyTakesTheActionAndTheKeysItLeavesAreResolved) {
    const struct {
        const char* what;
        const char* key;
        std::vector<std::pair<const char*, const char*>> pressing;  // key: what it presses now
        std::vector<std::pair<const char*, const char*>> saved;
        const char* said;
    } cases[] = {
        {"a letter: it shoots, space does nothing",
         "k",
         {{"k", "space"}, {"space", "none"}},
         {{"key.k", "space"}, {"key.space", "none"}},
         "K NO LONGER TYPES K"},
        {"another action's key: the two swap",
         "left",
         {{"left", "space"}, {"space", "left"}},
         {{"key.left", "space"}, {"key.space", "left"}},
         "LEFT WAS LEFT: NOW SPACE"},
        {"its own key: nothing changes",
         "space",
         {{"space", "space"}},
         {{"key.space", "(not saved)"}},
         "SPACE IS SHOOT ALREADY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_ = {};
        Listen(4);  // SHOOT
        Press(c.key);
        EXPECT_FALSE(menu_.Listening());
        for (auto [key, presses] : c.pressing)
            EXPECT_EQ(host::BindingName(window_.bindings.ForKey(K(key))), presses) << key;
        const Saves saves = menu_.TakeSaves();
        for (auto [key, value] : c.saved) EXPECT_EQ(Value(saves, key), value) << key;
        EXPECT_EQ(Said(), c.said);
        menu_.Close();
    }
    // Shoot back on space: K types K again, and neither needs a line.
    window_ = {};
    Listen(4);
    Press("k");
    menu_.TakeSaves();
    menu_.Key(MenuKey::Enter);
    Press("space");
    const Saves saves = menu_.TakeSaves();
    EXPECT_EQ(Value(saves, "key.k"), "(line out)");
    EXPECT_EQ(Value(saves, "key.space"), "(line out)");
    EXPECT_TRUE(window_.bindings.keys.empty());
}

TEST_F(MenuTest, AButtonTakesTheActionAndTheButtonsItLeavesAreResolved) {
    const struct {
        const char* what;
        PadInput button;
        std::vector<std::pair<PadInput, const char*>> pressing;
        std::vector<std::pair<const char*, const char*>> saved;
    } cases[] = {
        {"a free button: south goes on as any",
         PadInput::North,
         {{PadInput::North, "space"}, {PadInput::South, "next"}, {PadInput::StickLeft, "left"}},
         {{"pad.north", "space"}, {"pad.south", "next"}}},
        {"the D-pad's left: the two swap, the stick stays",
         PadInput::DpadLeft,
         {{PadInput::DpadLeft, "space"}, {PadInput::South, "left"}, {PadInput::StickLeft, "left"}},
         {{"pad.dpad-left", "space"}, {"pad.south", "left"}, {"pad.stick-left", "(not saved)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_ = {};
        Listen(4);
        menu_.PressedPad(c.button);
        for (auto [input, presses] : c.pressing)
            EXPECT_EQ(host::BindingName(window_.bindings.ForPad(input)), presses) << host::PadInputName(input);
        const Saves saves = menu_.TakeSaves();
        for (auto [key, value] : c.saved) EXPECT_EQ(Value(saves, key), value) << key;
        menu_.Close();
    }
}

TEST_F(MenuTest, AWindowKeyIsNeverOneThatPlaysAndSwapsWithAnother) {
    const struct {
        const char* what;
        int page, row;  // KEYS' LEFT is 0, WINDOW KEYS' MENU is 0
        const char* key;
        std::vector<std::pair<const char*, const char*>> saved;
        const char* said;
    } cases[] = {
        {"a free key takes the shot", 5, 4, "f11", {{"host.shot", "f11"}}, "ENTER: CHANGE"},
        {"the menu's key: pause and menu swap",
         5,
         1,
         "f1",
         {{"host.pause", "f1"}, {"host.menu", "pause"}},
         "F1 WAS MENU: NOW PAUSE"},
        {"a key that plays is not the window's", 5, 0, "space", {{"host.menu", "(not saved)"}}, "SPACE IS SHOOT'S"},
        {"nor the other way round", 4, 4, "f1", {{"key.f1", "(not saved)"}}, "F1 IS MENU'S"},
        {"a key the game lacks plays nothing", 4, 4, "f12", {{"key.space", "(not saved)"}}, "F12 IS SHOT'S"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window_ = {};
        To(c.page, c.row);
        menu_.Key(MenuKey::Enter);
        ASSERT_TRUE(menu_.Listening());
        Press(c.key);
        const Saves saves = menu_.TakeSaves();
        for (auto [key, value] : c.saved) EXPECT_EQ(Value(saves, key), value) << key;
        EXPECT_EQ(Said(), c.said);
        menu_.Close();
    }
}

TEST_F(MenuTest, APadsMenuStepsThroughTheFreeButtonsAndNoneAndResetPutsAllBack) {
    To(5, 0);  // WINDOW KEYS, MENU
    EXPECT_NE(Chosen().find("< GUIDE >"), std::string::npos) << Chosen();
    menu_.Key(MenuKey::Left);
    menu_.Key(MenuKey::Left);  // past the buttons before Guide to none
    for (int i = 0; i < 20 && Chosen().find("< NONE >") == std::string::npos; ++i) menu_.Key(MenuKey::Left);
    EXPECT_NE(Chosen().find("< NONE >"), std::string::npos) << Chosen();
    for (int i = 0; i < host::kPadInputs; ++i)
        EXPECT_NE(window_.bindings.pad[static_cast<std::size_t>(i)].kind, Binding::Kind::Menu) << i;
    // Stepping never takes a button that presses a key of the game.
    EXPECT_EQ(host::BindingName(window_.bindings.ForPad(PadInput::South)), "space");
    EXPECT_TRUE(menu_.TakeSaves().empty()) << "saved before the player left the item";
    menu_.Key(MenuKey::Down);
    const Saves saves = menu_.TakeSaves();
    EXPECT_EQ(Value(saves, "pad.guide"), "next");
    // Reset: every key and button as at first, every line of them out.
    for (int i = 0; i < 6; ++i) menu_.Key(MenuKey::Down);  // RESET TO DEFAULTS
    menu_.Key(MenuKey::Enter);
    EXPECT_EQ(window_.bindings.ForPad(PadInput::Guide).kind, Binding::Kind::Menu);
    EXPECT_EQ(Value(menu_.TakeSaves(), "pad.guide"), "(line out)");
}

TEST_F(MenuTest, AValueAppliesAtOnceAndIsSavedAsThePlayerLeavesIt) {
    presentation_.volume = 100;
    To(2, 0);  // SOUND, VOLUME
    for (int i = 0; i < 3; ++i) menu_.Key(MenuKey::Left);
    EXPECT_EQ(presentation_.volume, 70);
    EXPECT_TRUE(menu_.TakeSaves().empty());
    menu_.Key(MenuKey::Down);  // SOUND ON/OFF: the volume is saved, once
    EXPECT_EQ(menu_.TakeSaves(), (Saves{{"volume", "70"}}));
    menu_.Key(MenuKey::Enter);
    EXPECT_TRUE(presentation_.mute);
    menu_.Key(MenuKey::Back);  // leaving the page leaves the item too
    EXPECT_EQ(menu_.TakeSaves(), (Saves{{"mute", "yes"}}));
    // The window's size steps through the scales that fit, no further.
    To(3, 1);
    for (int i = 0; i < 5; ++i) menu_.Key(MenuKey::Right);
    EXPECT_EQ(window_.scale, 4);
    menu_.Close();
    EXPECT_EQ(menu_.TakeSaves(), (Saves{{"scale", "4"}}));
    // The look, and what follows it on the page.
    To(3, 3);
    EXPECT_EQ(Chosen(), "LOOK                  SHARP");
    menu_.Key(MenuKey::Right);
    EXPECT_EQ(window_.look, host::Look::Crt);
    EXPECT_EQ(Chosen(), "LOOK                  CRT");
    menu_.Key(MenuKey::Down);
    menu_.Key(MenuKey::Enter);
    EXPECT_FALSE(window_.pauseUnfocused);
    menu_.Close();
    EXPECT_EQ(menu_.TakeSaves(), (Saves{{"look", "crt"}, {"pause-unfocused", "no"}}));
}

TEST_F(MenuTest, QuitAsksFirstOnlyInAGame) {
    const struct {
        bool inPlay;
        int answer;  // the item chosen on the question, or -1 if none is asked
        bool quits;
    } cases[] = {{false, -1, true}, {true, 0, false}, {true, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in play " << c.inPlay << ", answer " << c.answer);
        inPlay_ = c.inPlay;
        To(7, 0);  // Down seven times and Enter: QUIT
        if (c.answer >= 0) {
            ASSERT_TRUE(menu_.IsOpen());
            EXPECT_FALSE(menu_.TakeQuit());
            EXPECT_EQ(Chosen(), "NO, PLAY ON");
            for (int i = 0; i < c.answer; ++i) menu_.Key(MenuKey::Down);
            menu_.Key(MenuKey::Enter);
        }
        EXPECT_EQ(menu_.TakeQuit(), c.quits);
        EXPECT_EQ(menu_.IsOpen(), !c.quits);
        menu_.Close();
    }
}

// Tables: only an entry whose replay is kept is chosen, to watch it; in a
// game the menu asks first, and No goes back to the table.
TEST_F(MenuTest, WatchTakesAnEntryWithItsReplayAndAsksFirstInAGame) {
    std::vector<host::Listed> tables;
    const auto entry = [&](unsigned level, long score, const char* name, int rank, const char* replay) {
        host::Listed l;
        l.entry.level = level;
        l.entry.score = score;
        l.entry.name = name;
        l.rank = rank;
        l.replay = replay;
        tables.push_back(l);
    };
    entry(1, 3500, "ann", 1, "replays/1.txt");
    entry(1, 2000, "bob", 2, "");
    entry(2, 900, "cy", 1, "replays/2.txt");
    entry(2, 800, "dee", 3, "replays/3.txt");
    menu_.Tables(tables);
    const struct {
        bool inPlay;
        int level;
        int downs;   // from LEVEL, on that level's table
        int answer;  // the item chosen on the question, or -1 if none is asked
        std::optional<std::pair<unsigned, int>> watched;
    } cases[] = {
        {false, 1, 1, -1, {{1, 1}}},
        {false, 2, 2, -1, {{2, 3}}},  // the second kept entry, past the ranks between
        {true, 1, 1, 1, {{1, 1}}},
        {true, 2, 1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in play " << c.inPlay << ", level " << c.level << ", " << c.downs);
        inPlay_ = c.inPlay;
        To(1, 0);
        // The menu keeps the table last shown.
        const std::string level = "< " + std::to_string(c.level) + " >";
        for (int i = 0; i < 5 && Chosen().find(level) == std::string::npos; ++i) menu_.Key(MenuKey::Right);
        for (int i = 0; i < c.downs; ++i) menu_.Key(MenuKey::Down);
        EXPECT_EQ(menu_.Lines().end()[-2], "*: ITS REPLAY IS KEPT, ENTER WATCHES IT");
        menu_.Key(MenuKey::Enter);
        if (c.answer >= 0) {
            ASSERT_TRUE(menu_.IsOpen());
            EXPECT_EQ(menu_.TakeWatch(), std::nullopt);
            EXPECT_EQ(menu_.Lines()[3], c.level == 1 ? "ANN 3500, LEVEL 1?" : "CY 900, LEVEL 2?");
            EXPECT_EQ(Chosen(), "NO, PLAY ON");
            for (int i = 0; i < c.answer; ++i) menu_.Key(MenuKey::Down);
            menu_.Key(MenuKey::Enter);
        }
        EXPECT_EQ(menu_.TakeWatch(), c.watched);
        EXPECT_EQ(menu_.IsOpen(), !c.watched);
        if (!c.watched) {
            EXPECT_EQ(menu_.Lines()[0], "TABLES");
        }
        menu_.Close();
    }
    // BOB's entry, with no replay, is passed over: Down from LEVEL goes to ANN, then to BACK.
    To(1, 0);
    while (Chosen().find("< 1 >") == std::string::npos) menu_.Key(MenuKey::Right);
    menu_.Key(MenuKey::Down);
    menu_.Key(MenuKey::Down);
    EXPECT_EQ(Chosen(), "BACK");
    EXPECT_FALSE(menu_.TakeQuit());
}

TEST_F(MenuTest, TheMouseFindsTheLineItIsOver) {
    menu_.Open(false, 4);
    const auto lines = menu_.Lines();
    const host::TextImage image = host::RenderMenu(lines, menu_.Selected());
    const int width = 960, height = 720;
    const host::OverlayPlace at = host::MenuPlace(image, width, height);
    ASSERT_GE(at.scale, 2);
    for (int line = 0; line < static_cast<int>(lines.size()); ++line) {
        const int top = at.y + (host::kMenuPad + line * host::kMenuCellH) * at.scale;
        for (const int y : {top, top + host::kMenuCellH * at.scale - 1})
            EXPECT_EQ(host::MenuLineAt(image, width, height, at.x + 40, y), line) << y;
    }
    EXPECT_EQ(host::MenuLineAt(image, width, height, at.x - 1, at.y + 40), -1);
    EXPECT_EQ(host::MenuLineAt(image, width, height, at.x + 40, at.y), -1);  // the box's edge
    EXPECT_EQ(host::MenuLineAt(image, width, height, at.x + 40, at.y + image.height * at.scale), -1);
    // Hovering chooses; a click on TABLES opens it.
    menu_.Point(3);
    EXPECT_EQ(Chosen(), "TABLES");
    menu_.Click(3);
    EXPECT_EQ(menu_.Lines()[0], "TABLES");
    menu_.Wheel(-1);
    EXPECT_EQ(Chosen(), "BACK");
}

}  // namespace
