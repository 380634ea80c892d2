// The score file: one ten-entry table per level, and the name entry screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#pragma pack(push, 1)
struct ScoreBoard {
    std::uint16_t Marker;
    char Names[10][20];
    std::int32_t Scores[10];
};
#pragma pack(pop)
static_assert(sizeof(ScoreBoard) == 242);

// The tables of a score file's bytes, whole records only, as the game reads them.
std::vector<ScoreBoard> ReadScoreBoards(const std::string& bytes);
// Empty if bytes are a score file the game could have written; else what is
// wrong with them, in a few words.
std::string ScoreFileFault(const std::string& bytes);
// An entry's name: up to its terminator, never past its 20 bytes.
std::string EntryName(const ScoreBoard& board, int entry);

class HighScore {
public:
    ScoreBoard Scr;
    std::string ScrFlnm;
    unsigned Level = 0;    // the table being played for, for what the host is told
    bool Skipped = false;  // the table could not be opened, and the player was told

    HighScore();
    ~HighScore();
    void CheckHighScore(unsigned Lvl, long NewScore);
    void GetPlayerName(long NScor);
};
