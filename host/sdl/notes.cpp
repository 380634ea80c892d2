/*
 * Turns events from the session and the game into the text laid over the picture. The events only
 * change state held in Notes: one current note with its end time, a pass or replay title still
 * waiting to be said, and the newest entry with its rank. Current then settles what waits, drops
 * what has run out and builds the Overlay, so time moves here only through the now that callers
 * pass in. The free functions put together words and fixed-width table rows and keep no state.
 */
#include "host/sdl/notes.h"

#include <algorithm>

#include "host/files.h"

namespace host {

namespace {

constexpr std::int64_t kNoteNs = 2'000'000'000;   // how long a note stays
constexpr std::int64_t kWordNs = 4'000'000'000;   // a word about the game: long enough to read a sentence
constexpr std::int64_t kTableNs = 6'000'000'000;  // a new entry's table
// Three columns with two gaps of two spaces make a row of 3 * 24 + 4 = 76 characters.
constexpr std::size_t kCell = 24;                 // a table's column: "10 NAME  SCORE*"
constexpr unsigned kLevels = 5;

std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The suffixes hold for ranks up to 20; the tables stop at 10.
std::string Ordinal(int rank) {
    const char* suffix = rank == 1 ? "ST" : rank == 2 ? "ND" : rank == 3 ? "RD" : "TH";
    return std::to_string(rank) + suffix;
}

// The first match wins. The result points into tables, so it is good only until that vector
// changes.
const Listed* At(const std::vector<Listed>& tables, unsigned level, int rank) {
    for (const Listed& e : tables)
        if (e.entry.level == level && e.rank == rank) return &e;
    return nullptr;
}

// Cuts as well as pads: text longer than width loses its end, which keeps the columns aligned.
std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

// One row: the rank, the name, the score and a star for a kept replay. A
// file's name may hold any byte: what is not plain text is a space, so that
// no byte can break the lines.
std::string Cell(const Listed* e, int rank) {
    const std::string left = (rank < 10 ? " " : "") + std::to_string(rank) + " ";
    // A free place still shows its rank, at full width so that the next level's column does not
    // shift.
    if (!e) return Padded(left, kCell);
    const std::string right = " " + std::to_string(e->entry.score) + (e->replay.empty() ? " " : "*");
    std::string name = e->entry.name;
    // Bytes from 0x80 up are caught whether char is signed (they are negative, below 0x20) or
    // unsigned (above 0x7E).
    for (char& c : name)
        if (c < 0x20 || c > 0x7E) c = ' ';
    // The name gets what rank and score leave: for rank 1 and 3500 that is 24 - 3 - 6 = 15
    // characters. The min keeps the unsigned subtraction from wrapping when a score is too long;
    // room is then 0 and the outer Padded cuts the cell.
    const std::size_t room = kCell - left.size() - std::min(right.size(), kCell - left.size());
    return Padded(left + Padded(name, room) + right, kCell);
}

std::string Header(unsigned level) {
    return Padded("LEVEL " + std::to_string(level), kCell);
}

}  // namespace

std::string NoteOf(const SavedFile& file) {
    switch (file.kind) {
        case SavedFile::Kind::Shot:
            return file.ok ? "SAVED " + ShownPath(file.path) : "SHOT NOT SAVED";
        case SavedFile::Kind::VideoStarted:
            return file.ok ? "VIDEO " + ShownPath(file.path) : "VIDEO NOT SAVED";
        case SavedFile::Kind::Video:
            return file.ok ? "SAVED " + ShownPath(file.path) : "VIDEO NOT SAVED";
        case SavedFile::Kind::ClipStarted:
            return file.ok ? "CLIP " + ShownPath(file.path) : "CLIP NOT SAVED";
        case SavedFile::Kind::Clip:
            return file.ok ? "SAVED " + ShownPath(file.path) : "CLIP NOT SAVED";
        case SavedFile::Kind::Recording:
            return file.ok ? "SAVED " + ShownPath(file.path) : "RECORDING NOT SAVED";
        case SavedFile::Kind::Replay:  // an entry's own business
        case SavedFile::Kind::ReplayRemoved:
            return {};
    }
    return {};
}

std::string EntryNote(const TableEntry& entry, int rank) {
    return "LEVEL " + std::to_string(entry.level) + ": " + std::to_string(entry.score) + " - " + Ordinal(rank) +
           " ON THE TABLE";
}

std::string PassedNote(const TableEntry& entry) {
    return "PASSED: " + std::to_string(entry.score);
}

// A mark of 0 stands for no mark to name: "1410: LEVEL 1 AGAIN" without the "OF".
std::string FailedNote(const TableEntry& entry, long mark) {
    const std::string again = "LEVEL " + std::to_string(entry.level) + " AGAIN";
    if (mark == 0) return std::to_string(entry.score) + ": " + again;
    return std::to_string(entry.score) + " OF " + std::to_string(mark) + ": " + again;
}

std::vector<std::string> AllTables(const std::vector<Listed>& tables) {
    std::vector<std::string> lines{"HIGH SCORES", ""};
    // Three levels across, then two: the five fit a 4:3 picture.
    for (unsigned first = 1; first <= kLevels; first += 3) {
        // The first round covers levels 1 to 3; in the second, min(6, 5) stops at 5.
        const unsigned last = std::min(first + 2, kLevels);
        std::string header;
        for (unsigned level = first; level <= last; ++level) header += (level > first ? "  " : "") + Header(level);
        lines.push_back(header);
        for (int rank = 1; rank <= 10; ++rank) {
            std::string row;
            for (unsigned level = first; level <= last; ++level)
                row += (level > first ? "  " : "") + Cell(At(tables, level, rank), rank);
            lines.push_back(row);
        }
        lines.emplace_back();
    }
    lines.emplace_back("*: REPLAY KEPT (SORUK --WATCH LEVEL RANK)");
    return lines;
}

std::vector<std::string> LevelTable(const std::vector<Listed>& tables, unsigned level) {
    std::vector<std::string> lines{Header(level)};
    for (int rank = 1; rank <= 10; ++rank) lines.push_back(Cell(At(tables, level, rank), rank));
    return lines;
}

// A new note replaces the old one at once, with no queue. Empty text, as NoteOf gives for replays,
// leaves the current note standing.
void Notes::NoteFor(const std::string& text, std::int64_t now, std::int64_t forNs) {
    if (!shown_ || text.empty()) return;
    note_ = Upper(text);
    until_ = now + forNs;
}

void Notes::Note(const std::string& text, std::int64_t now) {
    NoteFor(text, now, kNoteNs);
}

void Notes::Saved(const SavedFile& file, std::int64_t now) {
    Note(NoteOf(file), now);
}

void Notes::Announced(const Announcement& news, std::int64_t now) {
    switch (news.kind) {
        case Announcement::Kind::SoundOn:
            return Note("SOUND ON", now);
        case Announcement::Kind::SoundOff:
            return Note("SOUND OFF", now);
        case Announcement::Kind::LevelPassed:
            // Only kept here: Current says it once no name entry is open, unless an entry or a
            // fail drops it first.
            passed_ = news.entry;
            return;
        case Announcement::Kind::LevelFailed:
            passed_.reset();
            return NoteFor(FailedNote(news.entry, news.mark), now, kWordNs);
        case Announcement::Kind::NameEntry:
            naming_ = true;
            return;
        case Announcement::Kind::NameEntered:
            // Frees a waiting pass for the next Current. An entry has to be announced before that
            // call to keep "PASSED" from showing first.
            naming_ = false;
            return;
        case Announcement::Kind::Entry:
            passed_.reset();
            NoteFor(EntryNote(news.entry, news.rank), now, kWordNs);
            if (!shown_) return;
            entered_ = news.entry;
            enteredRank_ = news.rank;
            // The table outlasts the entry's note by two seconds (6 s against 4 s).
            enteredUntil_ = now + kTableNs;
            return;
        default:
            return;
    }
}

void Notes::Watching(const TableEntry& entry, bool over) {
    over_ = over;
    if (!over) {
        // Kept until the next Current, so that its time starts with the picture and not with this
        // call.
        watching_ = "WATCHING " + (entry.name.empty() ? "" : entry.name + " ") + std::to_string(entry.score) +
                    ", LEVEL " + std::to_string(entry.level);
        return;
    }
    // The replay's last picture, with nothing of its game still said over it.
    watching_.clear();
    note_.clear();
    passed_.reset();
    entered_.reset();
}

Overlay Notes::Current(std::int64_t now, bool paused, bool fast, bool tablesHeld) {
    // Outside a name entry no entry can follow the pass any more.
    if (passed_ && !naming_) {
        NoteFor(PassedNote(*passed_), now, kWordNs);
        passed_.reset();
    }
    // Comes after the pass, so the replay's title wins if both wait. Both are cleared even when
    // notes are off, and so cannot turn up late when notes are turned on.
    if (!watching_.empty()) {
        NoteFor(watching_, now, kWordNs);
        watching_.clear();
    }
    Overlay overlay;
    if (over_)
        overlay.mark = "REPLAY OVER";
    else if (paused)
        overlay.mark = "PAUSED";
    if (fast && shown_) overlay.note = "FAST";
    // Overwrites "FAST", which comes back once the note has run out.
    if (!note_.empty() && now < until_) overlay.note = note_;
    if (now >= until_) note_.clear();
    if (entered_ && now >= enteredUntil_) entered_.reset();
    // Held tables hide a new entry's table but do not stop its time.
    if (tablesHeld) {
        overlay.board = AllTables(tables_);
    } else if (entered_) {
        // The entry's own row (the first equal one if it is not at its rank:
        // another game may have written since); none if it is not there.
        const Listed* row = At(tables_, entered_->level, enteredRank_);
        // The rank alone is not enough: another entry may stand there by now, so the whole entry
        // is compared.
        if (!row || !(row->entry == *entered_)) {
            row = nullptr;
            for (const Listed& e : tables_)
                if (e.entry == *entered_) {
                    row = &e;
                    break;
                }
        }
        if (row && row->rank >= 1 && row->rank <= 10) {
            overlay.board = LevelTable(tables_, row->entry.level);
            overlay.marked = row->rank;
        }
    }
    return overlay;
}

}  // namespace host
