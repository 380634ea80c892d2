// Frame rules of levels 1 to 4.
#include "soruk/game.h"

void UpdateSprites() {
    if (Level <= 4)
        UpdateSprites1();
    else if (Level == 5)
        UpdateSprites5();
}

// Placeholder until the rules are built: keeps the archer on its track.
void UpdateSprites1() { Soruka.SetWithinBounds(); }
