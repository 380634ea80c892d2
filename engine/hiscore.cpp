// The score file: one ten-entry table per level, and the name entry screen.
#include "engine/hiscore.h"

#include <cstdio>
#include <cstring>

#include "engine/32bit.h"
#include "pc/dos.h"
#include "pc/keyboard.h"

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

}  // namespace

HighScore::HighScore() : Scr{} {}

HighScore::~HighScore() = default;

void HighScore::CheckHighScore(unsigned Lvl, long NewScore) {
    unsigned char record[kRecordBytes];
    std::FILE* fyl = pc::fopen(ScrFlnm.c_str(), "r+b");
    if (fyl == nullptr) {
        // Create the file only if there is none: an existing file that cannot
        // be opened for update (read-only) must keep every level's table.
        fyl = pc::fopen(ScrFlnm.c_str(), "wbx");
        if (fyl == nullptr) return;
        NewRecord(Scr, Lvl);
        GetPlayerName(NewScore);
    } else {
        std::fseek(fyl, 0, SEEK_SET);
        long Pos = 0;
        bool found = false;
        for (;;) {
            Pos = std::ftell(fyl);
            // A partial record at the end is no table: the search ends there,
            // and a new table overwrites it on the last whole-record boundary.
            if (std::fread(record, 1, kRecordBytes, fyl) != static_cast<std::size_t>(kRecordBytes)) break;
            Decode(record, Scr);
            if (Scr.Marker == Lvl) {
                found = true;
                break;
            }
        }
        if (!found) NewRecord(Scr, Lvl);
        GetPlayerName(NewScore);
        std::fseek(fyl, Pos, SEEK_SET);
    }
    Encode(Scr, record);
    std::fwrite(record, 1, kRecordBytes, fyl);
    std::fclose(fyl);
}

void HighScore::GetPlayerName(long NScor) {
    // Below the lowest entry that beats it, above every one it equals or beats.
    int IsNew = 0;
    for (int i = kEntries - 1; i >= 0; --i) {
        if (Scr.Scores[i] > NScor) {
            IsNew = i + 1;
            break;
        }
    }
    if (IsNew == kEntries) return;
    for (int i = kEntries - 2; i >= IsNew; --i) {
        Scr.Scores[i + 1] = Scr.Scores[i];
        MoveName(Scr.Names[i + 1], Scr.Names[i]);
    }
    Scr.Scores[IsNew] = static_cast<std::int32_t>(NScor);
    Scr.Names[IsNew][0] = 0;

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
}
