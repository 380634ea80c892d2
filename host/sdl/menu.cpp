/*
 * Keeps the state of the menu shown over the game and turns input into changes of it. Items builds
 * the current page's lines from the live settings at each call, and Act reads an item's position
 * in that list to decide what it does, so the two must stay in step. Setting changes take effect
 * in window_ and presentation_ at once, while their text waits in pending_ or saves_ until
 * TakeSaves hands it over; TakeQuit and TakeWatch hand over the other requests. RenderMenu draws
 * the lines, and MenuLineAt maps a point back to a line by the same geometry.
 */
#include "host/sdl/menu.h"

#include <algorithm>

#include "soruk_font.h"

namespace host {

namespace {

// The game's actions, by the PC key each presses.
struct Action {
    const char* name;
    // PcOf looks this up with KeyByName and uses the result unchecked, so it must be a name
    // KeyByName knows.
    const char* key;
};
constexpr Action kActions[] = {
    {"LEFT", "left"},   {"RIGHT", "right"}, {"UP", "up"},   {"DOWN", "down"},
    {"SHOOT", "space"}, {"ENTER", "enter"}, {"ESC", "esc"}, {"SOUND", "s"},
};
// The Keys page lists the actions in table order, so a row there is also an index into kActions.
constexpr int kActionCount = static_cast<int>(std::size(kActions));
// The window's own actions, as the Window keys page and Help name them.
constexpr const char* kHostNames[kHostActions] = {"MENU", "PAUSE", "FAST", "TABLES", "SHOT", "VIDEO", "LAST 30 S"};
constexpr int kVolumeStep = 10;

// Changes ASCII letters only; other bytes pass through as they are.
std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Fills up to width but does not cut: a longer text stays whole and pushes what follows it to the
// right.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

// The values start in column 22, two past the longest label, PAUSE WHEN UNFOCUSED with its 20
// letters.
std::string Row(const std::string& name, const std::string& value) {
    return Padded(name, 22) + value;
}

// In lower case because Act saves this text as the setting's value; the pages raise it with Upper.
std::string Yes(bool b) {
    return b ? "yes" : "no";
}

KeyCode PcOf(int action) {
    return *KeyByName(kActions[action].key);
}

// The make code alone does not tell keys apart: in set 1 the arrow keys share theirs with the
// number pad and differ by the E0h prefix.
bool SameKey(KeyCode a, KeyCode b) {
    return a.make == b.make && a.extended == b.extended;
}

// Every key of the PC keyboard that has a name.
const std::vector<KeyCode>& AllKeys() {
    // Built at the first call and kept. Plain keys come before extended ones, each by rising make
    // code, and that order decides which key KeysOf lists first and which one BindKey swaps.
    static const std::vector<KeyCode> keys = [] {
        std::vector<KeyCode> all;
        for (int extended = 0; extended < 2; ++extended)
            for (int make = 1; make < 0x80; ++make) {
                // Make codes stop at 7Fh because the top bit marks a key's release in set 1.
                const KeyCode k{static_cast<std::uint8_t>(make), extended != 0};
                if (!KeyName(k).empty()) all.push_back(k);
            }
        return all;
    }();
    return keys;
}

// The stick's directions and the triggers are not buttons: a button bound
// in their place leaves them as they are, and the other way round.
bool IsButton(int input) {
    return input < kPadButtons;
}

std::string PadName(int input) {
    return Upper(PadInputName(static_cast<PadInput>(input)));
}

// A name from the score file as the menu's letters show it.
std::string Shown(const std::string& name) {
    // Twenty letters at most, to leave a space before the score in the 21 columns the Tables page
    // gives a name.
    std::string out = Upper(name).substr(0, 20);
    // Where char is signed, bytes from 80h up are negative and the first test catches them; where
    // it is unsigned, the second does.
    for (char& c : out)
        if (c < 0x20 || c > 0x7E) c = ' ';
    return out;
}

// Watching a replay starts this program again on it, which the Windows build
// does not do.
#ifdef _WIN32
constexpr bool kWatchable = false;
#else
// Items makes a rank selectable only when this is true. Act does not ask again: it relies on the
// cursor resting on selectable lines.
constexpr bool kWatchable = true;
#endif

}  // namespace

// Finds the rank in the level on show, or gives null for an empty place. The pointer leads into
// tables_ and holds only as long as that is unchanged.
const Listed* Menu::Entry(int rank) const {
    for (const Listed& l : tables_)
        if (l.entry.level == level_ && l.rank == rank) return &l;
    return nullptr;
}

// A scale below 1 is raised to 1, so that the upper bound of Act's clamp cannot fall below its
// lower one.
void Menu::Open(bool inPlay, int largestScale) {
    open_ = true;
    inPlay_ = inPlay;
    largestScale_ = std::max(1, largestScale);
    listening_ = false;
    said_.clear();
    Go(Page::Main);
}

// Leave comes first so that a value still being stepped is saved too; TakeSaves can collect it
// after the menu has closed.
void Menu::Close() {
    Leave();
    open_ = listening_ = false;
}

// page_ must be set before FirstSelectable, which reads the new page through Items. Leave queues
// the old page's changes first.
void Menu::Go(Page page) {
    Leave();
    page_ = page;
    listening_ = false;
    said_.clear();
    cursor_ = FirstSelectable();
}

// Skips headings and questions. On the Quit page this gives item 2, NO, PLAY ON, so a hasty Enter
// does not quit.
int Menu::FirstSelectable() const {
    const auto items = Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].selectable) return static_cast<int>(i);
    return 0;
}

// What changed on the item the cursor leaves is written now.
void Menu::Leave() {
    // Appended behind the earlier saves, so where a setting occurs twice the newer value comes
    // last.
    saves_.insert(saves_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

// Holds one change for a setting, however often it is stepped: a volume taken from 50 to 60 to 70
// leaves a single entry with 70. No value means the setting is back at its default.
void Menu::Pending(const std::string& key, std::optional<std::string> value) {
    for (SettingChange& c : pending_)
        if (c.key == key) {
            c.value = std::move(value);
            return;
        }
    pending_.push_back({key, std::move(value)});
}

// The swap empties saves_, so a change is handed out once. What is still in pending_ is not
// included until Leave moves it over.
std::vector<SettingChange> Menu::TakeSaves() {
    std::vector<SettingChange> saves;
    saves.swap(saves_);
    return saves;
}

// Reading the request clears it, so one choice of QUIT is reported once.
bool Menu::TakeQuit() {
    const bool quit = quit_;
    quit_ = false;
    return quit;
}

// Level and rank of the replay to watch, cleared by the call in the same way as the quit request.
std::optional<std::pair<unsigned, int>> Menu::TakeWatch() {
    auto watch = watch_;
    watch_.reset();
    return watch;
}

// Asks the bindings what each named key presses now, so moved keys show under the action they
// play. NONE when no key does.
std::string Menu::KeysOf(KeyCode pc) const {
    std::string names;
    for (const KeyCode k : AllKeys()) {
        const Binding b = window_.bindings.ForKey(k);
        if (b.kind != Binding::Kind::Key || !SameKey(b.key, pc)) continue;
        names += (names.empty() ? "" : "/") + Upper(KeyName(k));
        // Checked after a name is added, so names stay whole; the list ends with the one that
        // takes it past 12 letters.
        if (names.size() > 12) break;
    }
    return names.empty() ? "NONE" : names;
}

std::string Menu::PadsOf(const Binding& binding) const {
    std::string names;
    for (int i = 0; i < kPadInputs; ++i) {
        if (!(window_.bindings.pad[static_cast<std::size_t>(i)] == binding)) continue;
        if (!IsButton(i)) continue;  // the stick follows the D-pad
        names += (names.empty() ? "" : "/") + PadName(i);
        if (names.size() > 12) break;
    }
    return names.empty() ? "NONE" : names;
}

// The index of a line in this list is the item number Act switches on, headings and blank lines
// included. A line added, removed or moved here needs the same change there.
std::vector<Menu::Item> Menu::Items() const {
    std::vector<Item> items;
    // A step other than 0 lets Left and Right change the item and makes a click step it; with 0
    // only Enter or a click acts.
    const auto add = [&](std::string text, int step = 0) { items.push_back({std::move(text), true, step}); };
    const auto say = [&](std::string text) { items.push_back({std::move(text), false, 0}); };
    switch (page_) {
        case Page::Main:
            // RESUME must stay item 0 and QUIT item 7, and those between follow the order of kTo
            // in Act.
            for (const char* name : {"RESUME", "TABLES", "SOUND", "PICTURE", "KEYS", "WINDOW KEYS", "HELP", "QUIT"})
                add(name);
            break;
        case Page::Quit:
            say("A GAME IS UNDER WAY. QUIT?");
            say("");
            add("NO, PLAY ON");
            add("YES, QUIT");
            break;
        case Page::Watch: {
            // The entry may be absent, and then the question shows a bare question mark.
            const Listed* e = Entry(watchRank_);
            say("A GAME IS UNDER WAY. LEAVE IT TO WATCH");
            say(e ? Shown(e->entry.name) + " " + std::to_string(e->entry.score) + ", LEVEL " + std::to_string(level_) +
                        "?"
                  : "?");
            say("");
            add("NO, PLAY ON");
            add("YES, WATCH");
            break;
        }
        case Page::Sound:
            add(Row("VOLUME", "< " + std::to_string(presentation_.volume) + " >"), 1);
            add(Row("SOUND", presentation_.mute ? "OFF" : "ON"), 1);
            add(Row("SPEAKER", presentation_.speaker == SpeakerModel::Raw ? "RAW" : "CONE"), 1);
            add(Row("MUTE WHEN UNFOCUSED", Upper(Yes(window_.muteUnfocused))), 1);
            add("BACK");
            break;
        case Page::Picture: {
            // A scale of 0 or less means none was set. It shows as 3, which is also where Act
            // starts stepping.
            const int scale = window_.scale > 0 ? window_.scale : 3;
            add(Row("FULLSCREEN", Upper(Yes(window_.fullscreen))), 1);
            add(Row("WINDOW SIZE", "< " + std::to_string(scale) + "X >"), 1);
            add(Row("PIXELS", presentation_.squarePixels ? "SQUARE" : "4:3"), 1);
            add(Row("LOOK", window_.look == Look::Crt ? "CRT" : "SHARP"), 1);
            add(Row("PAUSE WHEN UNFOCUSED", Upper(Yes(window_.pauseUnfocused))), 1);
            add(Row("NOTES", window_.notes ? "ON" : "OFF"), 1);
            add("BACK");
            break;
        }
        case Page::Tables: {
            add(Row("LEVEL", "< " + std::to_string(level_) + " >"), 1);
            say("");
            int shown = 0, kept = 0;
            // Rank 1 is item 2, after the level and a blank line, so Act gets the rank as item -
            // 1: item 5 is rank 4.
            for (int rank = 1; rank <= 10; ++rank) {
                const Listed* e = Entry(rank);
                // The extra space lines up the single digits with the 0 of 10.
                std::string row = (rank < 10 ? " " : "") + std::to_string(rank) + "  ";
                if (e) {
                    row += Padded(Shown(e->entry.name), 21) + std::to_string(e->entry.score) +
                           (e->replay.empty() ? "" : " *");
                    ++shown;
                }
                // An entry whose replay is kept is chosen to watch it.
                if (e && !e->replay.empty() && kWatchable) {
                    add(row);
                    ++kept;
                } else {
                    say(row);
                }
            }
            say("");
            // kept counts the rows that can be chosen here, so ENTER is offered only where at
            // least one can. Otherwise the star alone is explained, if there are entries.
            say(kept ? "*: ITS REPLAY IS KEPT, ENTER WATCHES IT" : shown ? "*: ITS REPLAY IS KEPT" : "NO ENTRIES YET");
            add("BACK");
            break;
        }
        case Page::Keys:
        case Page::HostKeys: {
            // Both pages share one layout, which Act depends on: the heading is item 0, the
            // actions start at 1, then come RESET TO DEFAULTS and BACK.
            const bool game = page_ == Page::Keys;
            say(Padded("", 10) + Padded("KEYBOARD", 14) + "PAD");
            if (game) {
                for (int a = 0; a < kActionCount; ++a) {
                    const KeyCode pc = PcOf(a);
                    add(Padded(kActions[a].name, 10) + Padded(KeysOf(pc), 14) + PadsOf(Binding::To(pc)));
                }
            } else {
                // Left and Right step the pad's button, none among them.
                for (int h = 0; h < kHostActions; ++h)
                    add(Padded(kHostNames[h], 10) +
                            Padded(Upper(window_.bindings.hostKeys[static_cast<std::size_t>(h)]), 14) + "< " +
                            PadsOf(HostBinding(static_cast<HostAction>(h))) + " >",
                        1);
            }
            add("RESET TO DEFAULTS");
            add("BACK");
            say("");
            if (listening_)
                say("PRESS A KEY OR BUTTON (ESC: KEEP)");
            else
                say(said_.empty() ? "ENTER: CHANGE" : said_);
            break;
        }
        case Page::Help: {
            for (int a = 0; a < kActionCount; ++a) {
                const KeyCode pc = PcOf(a);
                say(Padded(kActions[a].name, 12) + KeysOf(pc) + ", " + PadsOf(Binding::To(pc)));
            }
            for (int h = 0; h < kHostActions; ++h) {
                const auto action = static_cast<HostAction>(h);
                std::string keys = Upper(window_.bindings.HostKey(action));
                // Without the test an action that has no key would read NONE HELD.
                if (action == HostAction::Fast && keys != "NONE") keys += " HELD";
                const std::string pads = PadsOf(HostBinding(action));
                say(Padded(kHostNames[h], 12) + keys + (pads == "NONE" ? "" : ", " + pads));
            }
            say(Padded("FULLSCREEN", 12) + "ALT+ENTER");
            say("");
            add("BACK");
            break;
        }
    }
    return items;
}

std::vector<std::string> Menu::Lines() const {
    // Indexed by the page's value, so the titles must stand in the order of Page.
    static constexpr const char* kTitles[] = {"SORUK", "TABLES",      "SOUND", "PICTURE", "KEYS",
                                              "HELP",  "WINDOW KEYS", "QUIT",  "WATCH"};
    // The title and a blank line come first, so item i is line i + 2. Selected, Point and Click
    // count on that 2.
    std::vector<std::string> lines{kTitles[static_cast<int>(page_)], ""};
    for (const Item& item : Items()) lines.push_back(item.text);
    return lines;
}

// A closed menu gives -1, which matches no line when RenderMenu looks for the chosen one.
int Menu::Selected() const {
    return open_ ? cursor_ + 2 : -1;
}

// While a key is awaited only Back does anything here, giving up the wait; the press to bind
// arrives through PressedKey or PressedPad instead.
void Menu::Key(MenuKey key) {
    if (!open_) return;
    if (listening_) {
        if (key == MenuKey::Back) listening_ = false;
        return;
    }
    const auto items = Items();
    const int count = static_cast<int>(items.size());
    // Steps past unselectable lines and wraps at both ends. Adding count keeps the remainder from
    // going negative: up from item 0 of 4 gives (0 - 1 + 4) % 4 = 3. After count steps it is back
    // where it began, so the loop ends even if nothing else can be chosen.
    const auto move = [&](int by) {
        int at = cursor_;
        for (int i = 0; i < count; ++i) {
            at = (at + by + count) % count;
            if (items[static_cast<std::size_t>(at)].selectable) break;
        }
        // A page with one selectable line brings the cursor back to itself, and then nothing has
        // been left.
        if (at != cursor_) Leave();
        cursor_ = at;
    };
    switch (key) {
        case MenuKey::Up:
            return move(-1);
        case MenuKey::Down:
            return move(1);
        case MenuKey::Left:
        case MenuKey::Right:
            // Items without a step ignore Left and Right, so an arrow cannot set off QUIT or BACK.
            if (cursor_ < count && items[static_cast<std::size_t>(cursor_)].step != 0)
                Act(cursor_, key == MenuKey::Left ? -1 : 1);
            return;
        case MenuKey::Enter:
            if (cursor_ < count) Act(cursor_, 0);
            return;
        case MenuKey::Back:
            // From a lower page Back leads to the main page, from there out of the menu. That
            // holds for the Watch page too, though its NO returns to the tables.
            if (page_ == Page::Main) return Close();
            return Go(Page::Main);
    }
}

// Takes a line as Lines counts them. The title, headings and -1 for a point off the menu all leave
// the cursor alone.
void Menu::Point(int line) {
    if (!open_ || listening_) return;
    const auto items = Items();
    const int item = line - 2;
    if (item < 0 || item >= static_cast<int>(items.size()) || !items[static_cast<std::size_t>(item)].selectable) return;
    if (item != cursor_) Leave();
    cursor_ = item;
}

void Menu::Click(int line) {
    if (!open_ || listening_) return;
    const int before = cursor_;
    Point(line);
    // Point moves the cursor only to a selectable line, so a mismatch means the click hit nothing
    // that can be chosen.
    if (cursor_ != line - 2) return;
    (void)before;
    const auto items = Items();
    // A click steps a value onwards, or does what Enter does.
    Act(cursor_, items[static_cast<std::size_t>(cursor_)].step != 0 ? 1 : 0);
}

// Positive steps go up. At most one of the loops runs, and going through Key gives the wheel the
// same skipping, wrapping and saving as the arrow keys.
void Menu::Wheel(int steps) {
    for (; steps > 0; --steps) Key(MenuKey::Up);
    for (; steps < 0; ++steps) Key(MenuKey::Down);
}

// True says that the input is one of the menu's, not that it changed anything: Key may still
// ignore it.
bool Menu::PadKey(PadInput input) {
    switch (input) {
        case PadInput::DpadUp:
        case PadInput::StickUp:
            Key(MenuKey::Up);
            return true;
        case PadInput::DpadDown:
        case PadInput::StickDown:
            Key(MenuKey::Down);
            return true;
        case PadInput::DpadLeft:
        case PadInput::StickLeft:
            Key(MenuKey::Left);
            return true;
        case PadInput::DpadRight:
        case PadInput::StickRight:
            Key(MenuKey::Right);
            return true;
        case PadInput::South:
        case PadInput::Start:
            Key(MenuKey::Enter);
            return true;
        case PadInput::East:
            Key(MenuKey::Back);
            return true;
        default:
            return false;
    }
}

// item is an index into Items for the current page. step is -1 or 1 from Left and Right, 1 from a
// click on a stepped value and 0 from Enter, so a value that should move on Enter must treat 0 as
// 1.
void Menu::Act(int item, int step) {
    // Flips whatever the direction of the step, as there are only two values.
    const auto flag = [&](bool& b, const char* key) {
        b = !b;
        Pending(key, Yes(b));
    };
    switch (page_) {
        case Page::Main: {
            // Items 0 and 7 are dealt with first; the entry at 0 is there only so that the item
            // number can serve as the index.
            static constexpr Page kTo[] = {Page::Main, Page::Tables,   Page::Sound, Page::Picture,
                                           Page::Keys, Page::HostKeys, Page::Help};
            if (item == 0) return Close();
            if (item == 7) {
                // With no game to lose the question is skipped.
                if (!inPlay_) {
                    quit_ = true;
                    return Close();
                }
                return Go(Page::Quit);
            }
            return Go(kTo[item]);
        }
        case Page::Quit:
            if (item == 3) {
                quit_ = true;
                return Close();
            }
            return Go(Page::Main);
        case Page::Sound:
            switch (item) {
                case 0: {
                    // The division brings the volume onto multiples of 10: from 55 a step up gives
                    // 65 / 10 * 10 = 60, a step down 45 / 10 * 10 = 40, and Enter, with step 0,
                    // gives 50.
                    const int volume =
                        std::clamp((presentation_.volume + step * kVolumeStep) / kVolumeStep * kVolumeStep, 0, 100);
                    presentation_.volume = volume;
                    return Pending("volume", std::to_string(volume));
                }
                case 1:
                    return flag(presentation_.mute, "mute");
                case 2:
                    presentation_.speaker =
                        presentation_.speaker == SpeakerModel::Raw ? SpeakerModel::Cone : SpeakerModel::Raw;
                    return Pending("speaker", presentation_.speaker == SpeakerModel::Raw ? "raw" : "cone");
                case 3:
                    return flag(window_.muteUnfocused, "mute-unfocused");
                default:
                    return Go(Page::Main);
            }
        case Page::Picture:
            switch (item) {
                case 0:
                    return flag(window_.fullscreen, "fullscreen");
                case 1: {
                    // Enter counts as a step up. With no scale set and room for 5, it gives 3 + 1
                    // = 4; at the largest scale it stays there.
                    const int scale = std::clamp((window_.scale > 0 ? window_.scale : 3) + (step ? step : 1), 1,
                                                 std::min(16, largestScale_));
                    window_.scale = scale;
                    return Pending("scale", std::to_string(scale));
                }
                case 2:
                    return flag(presentation_.squarePixels, "square-pixels");
                case 3:
                    window_.look = window_.look == Look::Crt ? Look::Sharp : Look::Crt;
                    return Pending("look", window_.look == Look::Crt ? "crt" : "sharp");
                case 4:
                    return flag(window_.pauseUnfocused, "pause-unfocused");
                case 5:
                    return flag(window_.notes, "notes");
                default:
                    return Go(Page::Main);
            }
        case Page::Tables:
            if (item == 0) {
                // Wraps within levels 1 to 5: down from 1 gives (1 - 1 - 1 + 5) % 5 + 1 = 5, up
                // from 5 gives 10 % 5 + 1 = 1. This only picks the table on show, so nothing is
                // saved.
                level_ = static_cast<unsigned>((static_cast<int>(level_) - 1 + (step ? step : 1) + 5) % 5 + 1);
                return;
            }
            // The rows of the ten ranks follow the level and a blank line.
            if (const Listed* e = Entry(item - 1); e && !e->replay.empty() && item >= 2 && item <= 11) {
                watchRank_ = e->rank;
                // With a game under way the Watch page asks first, and watch_ is set only on its
                // YES.
                if (inPlay_) return Go(Page::Watch);
                watch_ = {level_, watchRank_};
                return Close();
            }
            return Go(Page::Main);
        case Page::Watch:
            if (item == 4) {
                watch_ = {level_, watchRank_};
                return Close();
            }
            return Go(Page::Tables);
        case Page::Keys:
        case Page::HostKeys: {
            const int count = page_ == Page::Keys ? kActionCount : kHostActions;
            const int row = item - 1;
            if (row >= 0 && row < count) {
                // Only the window keys' rows carry a step, so the row is a HostAction here. A
                // click on such a row therefore steps the pad's button, and Enter is what waits
                // for a press.
                if (step != 0) return PadHost(static_cast<HostAction>(row), step);
                listening_ = true;
                said_.clear();
                return;
            }
            // One past the last action is RESET TO DEFAULTS; the line after it falls through to
            // BACK.
            if (row == count) return Reset();
            return Go(Page::Main);
        }
        case Page::Help:
            return Go(Page::Main);
    }
}

// One press answers the wait, whether or not it can be bound. The cursor still marks the row that
// asked, since Key, Point and Click do not move it while listening.
void Menu::PressedKey(std::optional<KeyCode> physical, const std::string& name) {
    if (!listening_) return;
    listening_ = false;
    const int row = cursor_ - 1;
    if (page_ == Page::HostKeys) return BindHostKey(static_cast<HostAction>(row), physical, name);
    // The window's keys never reach the game: one of them cannot play.
    if (const auto host = window_.bindings.HostActionOf(name); host || !physical) {
        // The name may be empty, and host tells the two refusals apart: the key belongs to a
        // window action, or it has no PC key to stand for.
        said_ = Upper(name.empty() ? "that key" : name) + " IS " +
                (host ? std::string(kHostNames[static_cast<int>(*host)]) + "'S" : "NOT THE GAME'S");
        return;
    }
    BindKey(row, *physical);
}

// Both pages end in BindPad, which needs only the binding wanted and the label to report it by.
void Menu::PressedPad(PadInput input) {
    if (!listening_) return;
    listening_ = false;
    const int row = cursor_ - 1;
    if (page_ == Page::HostKeys)
        BindPad(HostBinding(static_cast<HostAction>(row)), kHostNames[row], input);
    else
        BindPad(Binding::To(PcOf(row)), kActions[row].name, input);
}

// A window's key: not one that plays an action of the game; another window
// key's swaps with it.
void Menu::BindHostKey(HostAction action, std::optional<KeyCode> physical, const std::string& name) {
    Bindings& b = window_.bindings;
    if (name.empty() || !IsHostKeyName(name)) {
        said_ = "THAT KEY CANNOT BE THE WINDOW'S";
        return;
    }
    // What counts is what the key presses now: one that has been moved off the game's actions may
    // be taken.
    if (physical) {
        const Binding presses = b.ForKey(*physical);
        for (int a = 0; a < kActionCount; ++a)
            if (presses == Binding::To(PcOf(a))) {
                said_ = Upper(name) + " IS " + kActions[a].name + "'S";
                return;
            }
    }
    // Read before anything is set, because in a swap the other action gets this key.
    const std::string old = b.HostKey(action);
    const Bindings defaults;
    // Writes the binding and queues its save together. A key equal to the default is saved as no
    // value.
    const auto set = [&](HostAction h, const std::string& key) {
        b.hostKeys[static_cast<std::size_t>(h)] = key;
        std::optional<std::string> value;
        if (key != defaults.HostKey(h)) value = key;
        saves_.push_back({"host." + std::string(HostActionName(h)), value});
    };
    // Looked up before the new key is set; afterwards the name would stand under two actions.
    const auto other = b.HostActionOf(name);
    if (other == action) {
        said_ = Upper(name) + " IS " + kHostNames[static_cast<int>(action)] + "'S ALREADY";
        return;
    }
    set(action, name);
    said_.clear();
    if (other) {
        set(*other, old);
        said_ = Upper(name) + " WAS " + kHostNames[static_cast<int>(*other)] + ": NOW " + Upper(old);
    }
}

// The key now presses the action; the keys that pressed it before take on
// what the key did if that was another action (the two swap), else press
// themselves (the action's own key then nothing). Each changed key's line
// is written at once.
void Menu::BindKey(int action, KeyCode physical) {
    if (action < 0 || action >= kActionCount) return;
    Bindings& b = window_.bindings;
    const KeyCode pc = PcOf(action);
    // A copy of what the key did before the change; the swap and the message below both need it.
    const Binding was = b.ForKey(physical);
    const std::string name = Upper(KeyName(physical));
    if (was == Binding::To(pc)) {
        said_ = name + " IS " + kActions[action].name + " ALREADY";
        return;
    }
    // The game action the pressed key played until now, or -1 if it played none.
    int other = -1;
    for (int a = 0; a < kActionCount; ++a)
        if (was == Binding::To(PcOf(a))) other = a;
    // Collected before the pressed key is bound, so it is not among them. With keys as at first,
    // giving Enter to SHOOT finds Space here and the two swap; a key that played nothing leaves
    // Space, the action's own key, with an empty binding.
    std::vector<KeyCode> before;
    for (const KeyCode k : AllKeys()) {
        const Binding bk = b.ForKey(k);
        if (bk.kind == Binding::Kind::Key && SameKey(bk.key, pc)) before.push_back(k);
    }
    const auto set = [&](KeyCode k, Binding to) {
        // A key pressing itself is the default, so its entry is cleared and saved as no value
        // rather than written out.
        if (to == Binding::To(k)) {
            b.ClearKey(k);
            saves_.push_back({"key." + std::string(KeyName(k)), std::nullopt});
        } else {
            b.SetKey(k, to);
            saves_.push_back({"key." + std::string(KeyName(k)), BindingName(to)});
        }
    };
    set(physical, Binding::To(pc));
    // A key left over presses itself again, unless that is the action it left.
    for (std::size_t i = 0; i < before.size(); ++i)
        set(before[i], i == 0 && other >= 0     ? Binding::To(PcOf(other))
                       : SameKey(before[i], pc) ? Binding{}
                                                : Binding::To(before[i]));
    if (other >= 0)
        said_ =
            name + " WAS " + kActions[other].name + ": NOW " + (before.empty() ? "NONE" : Upper(KeyName(before[0])));
    else if (was.kind == Binding::Kind::Key)
        said_ = name + " NO LONGER TYPES " + Upper(KeyName(was.key));
    else
        said_.clear();
}

// The same for a pad: the buttons that did it before take on what the new
// one did, if it did anything (the two swap), else go on as any button.
void Menu::BindPad(Binding to, const std::string& label, PadInput input) {
    const int at = static_cast<int>(input);
    Bindings& b = window_.bindings;
    const Binding was = b.pad[static_cast<std::size_t>(at)];
    if (was == to) {
        said_ = PadName(at) + " IS " + label + " ALREADY";
        return;
    }
    const Bindings defaults;
    const auto set = [&](int i, Binding binding) {
        b.pad[static_cast<std::size_t>(i)] = binding;
        std::optional<std::string> value;
        if (!(binding == defaults.pad[static_cast<std::size_t>(i)])) value = BindingName(binding);
        saves_.push_back({"pad." + std::string(PadInputName(static_cast<PadInput>(i))), value});
    };
    // None and Next are no action of their own, so there is nothing to hand to the button that
    // gives way.
    const bool swaps = was.kind != Binding::Kind::None && was.kind != Binding::Kind::Next;
    int first = -1;
    for (int i = 0; i < kPadInputs; ++i) {
        // Passes over the input itself, those doing something else, and those of the other kind:
        // giving a button to UP leaves the stick's UP alone.
        if (i == at || !(b.pad[static_cast<std::size_t>(i)] == to) || IsButton(i) != IsButton(at)) continue;
        set(i, first < 0 && swaps ? was : Binding{Binding::Kind::Next, {}});
        // Set after the call above has read it, so just the first button giving way takes the
        // swapped binding and later ones get Next.
        if (first < 0) first = i;
    }
    set(at, to);
    said_.clear();
    if (swaps) {
        // The binding's own name is the fallback; the menu's label replaces it where the game or
        // the window has an action for it.
        std::string what = Upper(BindingName(was));
        for (int a = 0; a < kActionCount; ++a)
            if (was == Binding::To(PcOf(a))) what = kActions[a].name;
        if (const auto host = HostActionOf(was)) what = kHostNames[static_cast<int>(*host)];
        said_ = PadName(at) + " WAS " + what + ": NOW " + (first < 0 ? "NONE" : PadName(first));
    }
}

// A pad's window action steps through the free buttons, none among them;
// the button it leaves goes on as any button does.
void Menu::PadHost(HostAction action, int step) {
    Bindings& b = window_.bindings;
    const Binding host = HostBinding(action);
    // Stays -1 when no button has the action, which is also the entry that stands for none in the
    // list below.
    int at = -1;
    for (int i = 0; i < kPadButtons; ++i)
        if (b.pad[static_cast<std::size_t>(i)] == host) at = i;
    // The buttons a host action may take: those not pressing the game's keys.
    std::vector<int> free{-1};
    for (int i = 0; i < kPadButtons; ++i) {
        const Binding& bi = b.pad[static_cast<std::size_t>(i)];
        if (i == at || bi.kind == Binding::Kind::Next || bi.kind == Binding::Kind::None) free.push_back(i);
    }
    std::sort(free.begin(), free.end());
    // Found in every case: the list starts with -1, and the button in use was let in by i == at.
    const auto it = std::find(free.begin(), free.end(), at);
    const int n = static_cast<int>(free.size());
    // With -1, 4 and 9 free and 4 in use, a step on gives (1 + 1 + 3) % 3 = 2, button 9; another
    // gives (2 + 1 + 3) % 3 = 0, none.
    const int next = free[static_cast<std::size_t>((static_cast<int>(it - free.begin()) + (step ? step : 1) + n) % n)];
    const Bindings defaults;
    // Uses Pending, not saves_ as BindPad does: stepping past several buttons keeps one change for
    // each, written when the cursor leaves the row.
    const auto set = [&](int i, Binding binding) {
        b.pad[static_cast<std::size_t>(i)] = binding;
        std::optional<std::string> value;
        if (!(binding == defaults.pad[static_cast<std::size_t>(i)])) value = BindingName(binding);
        Pending("pad." + std::string(PadInputName(static_cast<PadInput>(i))), value);
    };
    if (at >= 0) set(at, Binding{Binding::Kind::Next, {}});
    if (next >= 0) set(next, host);
}

void Menu::Reset() {
    Bindings& b = window_.bindings;
    // Must run before the bindings are replaced, since b.keys is the list of keys with an entry of
    // their own to drop. Changes stepped earlier are already in saves_, moved there as the cursor
    // came to this line, so these removals follow them.
    for (const auto& [from, to] : b.keys) saves_.push_back({"key." + std::string(KeyName(from)), std::nullopt});
    for (int i = 0; i < kPadInputs; ++i)
        saves_.push_back({"pad." + std::string(PadInputName(static_cast<PadInput>(i))), std::nullopt});
    for (int h = 0; h < kHostActions; ++h)
        saves_.push_back({"host." + std::string(HostActionName(static_cast<HostAction>(h))), std::nullopt});
    // The dead zone is no key or button: it is carried over, and no save is queued for it.
    const int deadZone = b.deadZone;
    b = Bindings();
    b.deadZone = deadZone;
    said_ = "EVERY KEY AND BUTTON AS AT FIRST";
}

TextImage RenderMenu(const std::vector<std::string>& lines, int selected) {
    constexpr std::uint32_t kBox = 0xE0101018u, kInk = 0xFFE0E0E0u, kBar = 0xFFA8A800u, kBarInk = 0xFF000000u;
    constexpr std::size_t kColumns = 40;
    TextImage image;
    // Starting from 40 columns keeps the box one width across pages, unless a line is longer.
    std::size_t longest = kColumns;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    image.width = static_cast<int>(longest) * kMenuCellW + 2 * kMenuPad;
    image.height = static_cast<int>(lines.size()) * kMenuCellH + 2 * kMenuPad;
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, kBox);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const bool chosen = static_cast<int>(n) == selected;
        const int y0 = kMenuPad + static_cast<int>(n) * kMenuCellH;
        // The bar reaches half the padding beyond the text on both sides. It is painted before the
        // letters, which set only their own dots.
        if (chosen)
            for (int y = y0; y < y0 + kMenuCellH; ++y)
                std::fill_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + kMenuPad / 2,
                            image.width - kMenuPad, kBar);
        const std::uint32_t ink = chosen ? kBarInk : kInk;
        for (std::size_t i = 0; i < lines[n].size(); ++i) {
            // The cast keeps bytes from 80h up from becoming a negative index. Each font row is
            // drawn twice, through row / 2, and its top bit is the leftmost dot.
            const auto* glyph = kPcFont[static_cast<unsigned char>(lines[n][i])];
            const int x0 = kMenuPad + static_cast<int>(i) * kMenuCellW;
            for (int row = 0; row < kMenuCellH; ++row)
                for (int dot = 0; dot < 8; ++dot)
                    if (glyph[row / 2] & (0x80 >> dot))
                        image.pixels[static_cast<std::size_t>(y0 + row) * image.width + x0 + dot] = ink;
        }
    }
    return image;
}

OverlayPlace MenuPlace(const TextImage& menu, int width, int height) {
    // The largest whole scale that fits both ways: a 300 x 150 menu in 1000 x 600 gets min(3, 4) =
    // 3 and stands at 50, 75. The inner max avoids dividing by zero for an empty image. In a
    // window too small the scale stays 1 and the place turns negative, so the menu is cut evenly
    // at both sides.
    int scale = std::max(1, std::min(width / std::max(1, menu.width), height / std::max(1, menu.height)));
    return {(width - menu.width * scale) / 2, (height - menu.height * scale) / 2, scale};
}

// Undoes the placing and scaling, so width and height must be those the menu was drawn for. Gives
// -1 outside the box and in the padding above and below the lines.
int MenuLineAt(const TextImage& menu, int width, int height, int x, int y) {
    const OverlayPlace at = MenuPlace(menu, width, height);
    if (x < at.x || x >= at.x + menu.width * at.scale) return -1;
    const int row = (y - at.y) / at.scale - kMenuPad;
    if (y < at.y || row < 0) return -1;
    const int line = row / kMenuCellH;
    // A line counts only if it starts above the bottom padding; the first row of that padding
    // would otherwise pass as one line more.
    return line * kMenuCellH + kMenuPad < menu.height - kMenuPad ? line : -1;
}

}  // namespace host
