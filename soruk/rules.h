// The rules that move the sprites of a frame, one set per kind of level;
// the driver picks the set for the level.
#pragma once

// Levels 1 to 4: the archer's track, the arrows, the flying targets and, on
// levels 3 and 4, the bonus and penalty target.
void UpdateSprites1();

// Level 5: the frogs, the clock and the arrows paid for steady hitting.
void UpdateSprites5();
