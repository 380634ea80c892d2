// Collisions, explosions and the status counters.
#include "soruk/game.h"

// Placeholders until hits and counters are built.
void CheckCollision() {}
void UpdateScore() {}
