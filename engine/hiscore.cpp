// The score file: one ten-entry table per level, and the name entry screen.
#include "engine/hiscore.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/32bit.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/machine.h"

namespace {

constexpr long kRecordBytes = 242;
constexpr int kEntries = 10;
constexpr int kNameBytes = 20;
constexpr int kNamesAt = 2;
constexpr int kScoresAt = kNamesAt + kEntries * kNameBytes;

// The record is stored little-endian byte for byte, whatever the compiler
// makes of the struct.
void Encode(const ScoreBoard& board, unsigned char* out) {
    out[0] = static_cast<unsigned char>(board.Marker & 0xFF);
    out[1] = static_cast<unsigned char>(board.Marker >> 8);
    std::memcpy(out + kNamesAt, board.Names, sizeof board.Names);
    for (int i = 0; i < kEntries; ++i) {
        const auto v = static_cast<std::uint32_t>(board.Scores[i]);
        for (int b = 0; b < 4; ++b) out[kScoresAt + 4 * i + b] = static_cast<unsigned char>(v >> (8 * b));
    }
}

void Decode(const unsigned char* in, ScoreBoard& board) {
    board.Marker = static_cast<std::uint16_t>(in[0] | (in[1] << 8));
    std::memcpy(board.Names, in + kNamesAt, sizeof board.Names);
    for (int i = 0; i < kEntries; ++i) {
        std::uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<std::uint32_t>(in[kScoresAt + 4 * i + b]) << (8 * b);
        board.Scores[i] = static_cast<std::int32_t>(v);
    }
}

void NewRecord(ScoreBoard& board, unsigned Lvl) {
    board.Marker = static_cast<std::uint16_t>(Lvl);
    std::memset(board.Names, 0, sizeof board.Names);
    for (int i = 0; i < kEntries; ++i) board.Scores[i] = 0;  // packed: no references into it
}

// A name from the file need not hold its terminator: never look past its
// 20 bytes.
std::size_t NameLength(const char* name) {
    std::size_t n = 0;
    while (n < kNameBytes && name[n] != 0) ++n;
    return n;
}

// Moves a name with its terminator, as far as the field holds one.
void MoveName(char* to, const char* from) {
    const std::size_t n = NameLength(from);
    std::memcpy(to, from, n < kNameBytes ? n + 1 : n);
}

bool IsNameKey(int ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == ' ';
}

int ToUpper(int ch) {
    return (ch >= 'a' && ch <= 'z') ? ch - 'a' + 'A' : ch;
}

constexpr int kBackspace = 8;
constexpr int kEnter = 13;
constexpr std::uint8_t kCursorMark = 196;
constexpr int kFirstColumn = 6;
constexpr int kEndColumn = 19;  // thirteen characters fill the name

// Where a score goes in a table: below the lowest entry that beats it, above
// every one it equals or beats; kEntries when ten entries beat it.
int PlaceOf(const ScoreBoard& board, long score) {
    for (int i = kEntries - 1; i >= 0; --i)
        if (board.Scores[i] > score) return i + 1;
    return 0;
}

// Makes room at entry at (the old entry 9 drops out) and fills it.
void Insert(ScoreBoard& board, int at, long score, const char* name) {
    for (int i = kEntries - 2; i >= at; --i) {
        board.Scores[i + 1] = board.Scores[i];
        MoveName(board.Names[i + 1], board.Names[i]);
    }
    board.Scores[at] = static_cast<std::int32_t>(score);
    MoveName(board.Names[at], name);
}

// Tells the host of an entry of the table of Lvl.
void Announce(host::Announcement::Kind kind, unsigned Lvl, long score, const char* name, int at) {
    host::Announcement news;
    news.kind = kind;
    news.entry = {Lvl, score, std::string(name, NameLength(name))};
    news.rank = at + 1;
    pc::Announce(news);
}

// Reads the file from its start for the table of Lvl. Not found: pos is the
// end of the last whole record, where a new table goes. The host is told the
// bytes read, so that a recording can state the table this game met.
bool FindTable(std::FILE* fyl, unsigned Lvl, ScoreBoard& board, long& pos) {
    unsigned char record[kRecordBytes];
    host::Announcement read;
    read.kind = host::Announcement::Kind::TableRead;
    read.entry.level = Lvl;
    bool found = false;
    std::fseek(fyl, 0, SEEK_SET);
    while (!found) {
        pos = std::ftell(fyl);
        // A partial record at the end is no table: the search ends there,
        // and a new table overwrites it on the last whole-record boundary.
        const std::size_t got = std::fread(record, 1, kRecordBytes, fyl);
        read.text.append(reinterpret_cast<const char*>(record), got);
        if (got != static_cast<std::size_t>(kRecordBytes)) break;
        Decode(record, board);
        found = board.Marker == Lvl;
    }
    pc::Announce(read);
    return found;
}

// The file is about to be opened and read: a replay puts the table its
// recorded game read there now.
void AnnounceReading(unsigned Lvl) {
    host::Announcement reading;
    reading.kind = host::Announcement::Kind::TableReading;
    reading.entry.level = Lvl;
    pc::Announce(reading);
}

// Opens the score file for update, creating it if there is none. Null when
// the table is skipped.
std::FILE* OpenScoreFile(const char* name, bool quiet = false) {
    std::FILE* fyl = pc::fopen(name, "r+b");
    if (fyl == nullptr && errno == ENOENT) {
        // Create the file only if there is none: an existing file that cannot
        // be opened for update (read-only) must keep every level's table.
        fyl = pc::fopen(name, "w+bx");
        if (fyl == nullptr && errno == EEXIST) fyl = pc::fopen(name, "r+b");  // another game made it just now
    }
    if (fyl == nullptr) {
        if (errno == pc::kNotRegularFile)
            std::fprintf(stderr, "soruk: %s is not a regular file: the high-score table is skipped\n", name);
        else if (!quiet)
            std::fprintf(stderr, "soruk: %s cannot be written (%s): the high-score table is skipped\n", name,
                         std::strerror(errno));
        return nullptr;
    }
    // Unbuffered: a write that fails leaves nothing behind to be retried later.
    std::setvbuf(fyl, nullptr, _IONBF, 0);
    return fyl;
}

// Locks the open score file against other games. One of them may have
// removed the name meanwhile (an empty file it could not write): the name is
// then opened anew. Null, the file closed, when the table must be skipped.
std::FILE* LockScoreFile(std::FILE* fyl, const char* name) {
    for (int attempt = 0; fyl != nullptr && attempt < 10; ++attempt) {
        if (pc::lock(fyl) != 0) {
            std::fprintf(stderr, "soruk: %s stays locked by another program: the high-score table is skipped\n", name);
            break;
        }
        if (pc::StillNamed(fyl, name)) return fyl;
        std::fclose(fyl);
        fyl = OpenScoreFile(name);
    }
    if (fyl != nullptr) std::fclose(fyl);
    return nullptr;
}

}  // namespace

std::vector<ScoreBoard> ReadScoreBoards(const std::string& bytes) {
    std::vector<ScoreBoard> boards;
    for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
        ScoreBoard board{};
        Decode(reinterpret_cast<const unsigned char*>(bytes.data() + at), board);
        boards.push_back(board);
    }
    return boards;
}

// Whole tables of 242 bytes, each of a level 1 to 5 once, ten scores from the
// highest down, names of up to 13 letters, digits and spaces: what the game
// writes.
std::string ScoreFileFault(const std::string& bytes) {
    constexpr unsigned kLevels = 5;
    if (bytes.empty()) return "the file is empty";
    if (bytes.size() > kLevels * kRecordBytes) return "it is too long";
    if (bytes.size() % kRecordBytes != 0)
        return std::to_string(bytes.size()) + " bytes is not one to five tables of " + std::to_string(kRecordBytes) +
               " bytes";
    bool seen[kLevels + 1] = {};
    const std::vector<ScoreBoard> boards = ReadScoreBoards(bytes);
    for (const ScoreBoard& board : boards) {
        const unsigned level = board.Marker;
        const std::string table = "level " + std::to_string(level);
        if (level < 1 || level > kLevels)
            return "table " + std::to_string(&board - boards.data() + 1) + " is for level " + std::to_string(level) +
                   ", not 1 to 5";
        if (seen[level]) return table + " has two tables";
        seen[level] = true;
        long last = 0;
        for (int i = 0; i < kEntries; ++i) {
            const std::string where = table + ", entry " + std::to_string(i + 1);
            const std::size_t n = NameLength(board.Names[i]);
            if (n > kEndColumn - kFirstColumn) return where + ": the name is longer than 13 characters";
            for (std::size_t c = 0; c < n; ++c)
                if (!IsNameKey(board.Names[i][c]) || (board.Names[i][c] >= 'a' && board.Names[i][c] <= 'z'))
                    return where + ": the name holds a character the game never writes";
            const long score = board.Scores[i];
            if (score < 0 || (i > 0 && score > last)) return where + ": the scores are not in order";
            last = score;
        }
    }
    return {};
}

std::string EntryName(const ScoreBoard& board, int entry) {
    return std::string(board.Names[entry], NameLength(board.Names[entry]));
}

HighScore::HighScore() : Scr{} {}

HighScore::~HighScore() = default;

void HighScore::CheckHighScore(unsigned Lvl, long NewScore) {
    Level = Lvl;
    const char* name = ScrFlnm.c_str();
    AnnounceReading(Lvl);
    // A file that cannot be written is said once a run, not at every level.
    std::FILE* fyl = LockScoreFile(OpenScoreFile(name, Skipped), name);
    if (fyl == nullptr) {
        Skipped = true;
        return;
    }
    long Pos = 0;
    if (!FindTable(fyl, Lvl, Scr, Pos)) NewRecord(Scr, Lvl);
    // Never locked across the name entry: another game may finish meanwhile.
    pc::unlock(fyl);
    const int at = PlaceOf(Scr, NewScore);
    GetPlayerName(NewScore);
    if (at == kEntries) {  // the table stays as it is
        std::fclose(fyl);
        return;
    }
    char entered[kNameBytes];
    std::memcpy(entered, Scr.Names[at], kNameBytes);

    // The entry goes into the table as it stands on disk now, which another
    // game may have written since it was read.
    AnnounceReading(Lvl);
    fyl = LockScoreFile(fyl, name);
    if (fyl == nullptr) return;
    const bool found = FindTable(fyl, Lvl, Scr, Pos);
    if (!found) NewRecord(Scr, Lvl);
    bool saved = true;
    int why = 0;
    const int place = PlaceOf(Scr, NewScore);
    const long pushedScore = Scr.Scores[kEntries - 1];
    char pushed[kNameBytes];
    std::memcpy(pushed, Scr.Names[kEntries - 1], kNameBytes);
    if (place < kEntries) {
        Insert(Scr, place, NewScore, entered);
        unsigned char record[kRecordBytes];
        Encode(Scr, record);
        saved = std::fseek(fyl, Pos, SEEK_SET) == 0 &&
                std::fwrite(record, 1, kRecordBytes, fyl) == static_cast<std::size_t>(kRecordBytes);
        if (!saved) {
            why = errno;
            // A record is whole or absent: a failed append is cut back, and a
            // file it was to start goes.
            if (!found) {
                pc::chsize(fyl, Pos);
                if (Pos == 0) pc::remove(name);
            }
        }
    }
    pc::unlock(fyl);
    if (std::fclose(fyl) != 0 && saved) {
        saved = false;
        why = errno;
    }
    if (!saved)
        std::fprintf(stderr, "soruk: the high-score table could not be saved in %s: %s\n", name, std::strerror(why));
    if (!saved || place == kEntries) return;
    // What a recording says of the game, and what keeps each entry's replay.
    Announce(host::Announcement::Kind::Entry, Lvl, NewScore, entered, place);
    if (pushedScore != 0 || NameLength(pushed) != 0)
        Announce(host::Announcement::Kind::Dropped, Lvl, pushedScore, pushed, kEntries - 1);
}

void HighScore::GetPlayerName(long NScor) {
    const int IsNew = PlaceOf(Scr, NScor);
    if (IsNew == kEntries) return;
    Insert(Scr, IsNew, NScor, "");

    pc::setmem(VideoAddress(), 64000, 0);
    CenterString("HIGH SCORES", 1, 2);
    for (int i = 0; i < kEntries; ++i) {
        const auto row = static_cast<std::int16_t>(4 + 2 * i);
        char text[24];
        pc::itoa(i + 1, text, 10);
        std::strcat(text, ".");
        DrawString(text, row, 2, 4);
        char name[kNameBytes + 1];
        const std::size_t n = NameLength(Scr.Names[i]);
        std::memcpy(name, Scr.Names[i], n);
        name[n] = 0;
        DrawString(name, row, 6, 4);
        pc::ltoa(Scr.Scores[i], text, 10);
        DrawString(text, row, 30, 4);
    }

    // Keys typed before the entry opened (a held key's repeats from the end of
    // the level) are no part of the name: the BIOS buffer is emptied first.
    while (pc::kbhit()) pc::getch();
    // The host learns of the name entry from the game, never from the picture.
    Announce(host::Announcement::Kind::NameEntry, Level, NScor, "", IsNew);
    const auto R = static_cast<std::int16_t>(4 + 2 * IsNew);
    char* Name = Scr.Names[IsNew];
    std::int16_t Col = kFirstColumn;
    bool Qut = false;
    while (!Qut) {
        SetCursorPosition(R, Col);
        DrawChar(kCursorMark, 6);
        int ch = pc::getch();
        if (ch == 0) {
            pc::getch();  // the second byte of an extended key
            continue;
        }
        if (ch == kBackspace) {
            if (Col > kFirstColumn) --Col;
            SetCursorPosition(R, static_cast<std::int16_t>(Col + 1));
            DrawChar(' ', 6);
        } else if (IsNameKey(ch)) {
            const auto up = static_cast<std::uint8_t>(ToUpper(ch));
            SetCursorPosition(R, Col);
            DrawChar(up, 6);
            Name[Col - kFirstColumn] = static_cast<char>(up);
            ++Col;
            if (Col == kEndColumn) Qut = true;
        } else if (ch == kEnter) {
            Qut = true;
        }
    }
    // The name ends at the cursor (after the thirteenth character at most).
    Name[Col - kFirstColumn] = 0;
    Announce(host::Announcement::Kind::NameEntered, Level, NScor, Name, IsNew);
}
