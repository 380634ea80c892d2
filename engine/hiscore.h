// The score file: one ten-entry table per level, and the name entry screen.
#pragma once

#include <cstdint>
#include <string>

#pragma pack(push, 1)
struct ScoreBoard {
    std::uint16_t Marker;
    char Names[10][20];
    std::int32_t Scores[10];
};
#pragma pack(pop)
static_assert(sizeof(ScoreBoard) == 242);

class HighScore {
public:
    ScoreBoard Scr;
    std::string ScrFlnm;

    HighScore();
    ~HighScore();
    void CheckHighScore(unsigned Lvl, long NewScore);
    void GetPlayerName(long NScor);
};
