// Level set-up.
#include "engine/keyboard.h"
#include "pc/speaker.h"
#include "soruk/game.h"

// Placeholder until the levels load their pictures: places the archer and
// installs the keyboard handler, so that the loops run.
void InitLevel() {
    Soruka.Pos.SetPoint(160, 150);
    Soruka.StartPoint.SetPoint(30, 150);
    Soruka.EndPoint.SetPoint(290, 150);
    Soruka.VelocityX = Level == 1 ? 5 : 7;
    NumberOfArrows = 500;
    Score = 0;
    if (IsSound == 1) pc::sound(30);
    SetButtonKeysMode();
}

void Init_lvl_1() {}
void Init_lvl_3() {}
void Init_lvl_5() {}
