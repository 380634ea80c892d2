// The game's own menu in the window: settings, keys, tables and help without
// a text file. It knows nothing of SDL: the device hands it the player's
// presses and draws the lines it gives; it changes the window's settings in
// place and says which lines of the settings file to write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/bindings.h"
#include "host/options.h"
#include "host/replay/replays.h"
#include "host/sdl/overlay.h"
#include "host/settings.h"

namespace host {

enum class MenuKey { Up, Down, Left, Right, Enter, Back };

class Menu {
public:
    // The settings it shows and changes, owned by the device.
    Menu(WindowOptions& window, Presentation& presentation) : window_(window), presentation_(presentation) {}

    bool IsOpen() const { return open_; }
    // At the first page. inPlay: a game is under way (Quit asks first);
    // largestScale: the largest window that fits the monitor.
    void Open(bool inPlay, int largestScale);
    // Saves the item it leaves.
    void Close();

    void Key(MenuKey key);
    // The mouse over a line of Lines(), a click on it, the wheel (up > 0).
    void Point(int line);
    void Click(int line);
    void Wheel(int steps);

    // Keys: waiting for the key or button to bind.
    bool Listening() const { return listening_; }
    // The key's PC key, if it has one, and its name as a window's key.
    void PressedKey(std::optional<KeyCode> physical, const std::string& name);
    void PressedPad(PadInput input);
    // A press of a pad's button as the menu reads it: the D-pad and stick
    // move, south takes, east goes back; true if it meant one of these.
    bool PadKey(PadInput input);

    void Tables(const std::vector<Listed>& tables) { tables_ = tables; }

    // What it shows: lines of text, the chosen one (or -1).
    std::vector<std::string> Lines() const;
    int Selected() const;

    // The settings-file lines to write since the last call.
    std::vector<SettingChange> TakeSaves();
    // The player chose to quit (and said yes if asked).
    bool TakeQuit();
    // The player chose to watch the replay of this table's entry (level,
    // rank), and said yes if a game is under way.
    std::optional<std::pair<unsigned, int>> TakeWatch();

private:
    enum class Page { Main, Tables, Sound, Picture, Keys, Help, HostKeys, Quit, Watch };
    struct Item {
        std::string text;
        bool selectable = true;
        int step = 0;  // 0: Enter acts; else Left and Right step it
    };
    std::vector<Item> Items() const;
    void Act(int item, int step);
    void Go(Page page);
    void Leave();
    void Pending(const std::string& key, std::optional<std::string> value);
    void BindKey(int action, KeyCode physical);
    void BindHostKey(HostAction action, std::optional<KeyCode> physical, const std::string& name);
    void BindPad(Binding to, const std::string& label, PadInput input);
    void PadHost(HostAction action, int step);
    void Reset();
    std::string KeysOf(KeyCode pc) const;
    std::string PadsOf(const Binding& binding) const;
    const Listed* Entry(int rank) const;
    int FirstSelectable() const;

    WindowOptions& window_;
    Presentation& presentation_;
    std::vector<Listed> tables_;
    bool open_ = false;
    bool inPlay_ = false;
    int largestScale_ = 1;
    Page page_ = Page::Main;
    int cursor_ = 0;
    unsigned level_ = 1;  // the table shown
    bool listening_ = false;
    std::string said_;                    // a conflict resolved, shown under the keys
    std::vector<SettingChange> pending_;  // changed on the item the cursor is on
    std::vector<SettingChange> saves_;
    bool quit_ = false;
    int watchRank_ = 0;  // the entry asked about (of the table shown)
    std::optional<std::pair<unsigned, int>> watch_;
};

// The menu's lines in the PC's 8 x 16 letters (its 8 x 8 font, each row
// twice, as its text mode shows it) on a dark box, the chosen line in a bar.
TextImage RenderMenu(const std::vector<std::string>& lines, int selected);
inline constexpr int kMenuCellW = 8, kMenuCellH = 16, kMenuPad = 8;
// As large as whole steps allow in the picture, in its middle.
OverlayPlace MenuPlace(const TextImage& menu, int width, int height);
// The line of the menu at x, y of a picture of width x height; -1 for none.
int MenuLineAt(const TextImage& menu, int width, int height, int x, int y);

}  // namespace host
