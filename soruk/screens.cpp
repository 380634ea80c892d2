// Intro, briefing and end-of-level screens.
#include "engine/keyboard.h"
#include "pc/speaker.h"
#include "soruk/game.h"

// Placeholders until the screens are built: the end of a level takes the
// keyboard and speaker back and judges the pass mark.
void Introduce() {}
void Brief() {}
void EndLevel() {
    SetNormalKeysMode();
    pc::nosound();
    static const std::uint16_t kPassMark[] = {3000, 2500, 3000, 2500, 1200};
    if (Level >= 1 && Level <= 5 && Score >= kPassMark[Level - 1]) ++Level;
}
