// Frame rules of level 5.
#include "soruk/game.h"

// Placeholder until the level-5 rules are built.
void UpdateSprites5() { Soruka.SetWithinBounds(); }
