// Frame composition.
#include <cstring>

#include "engine/32bit.h"
#include "soruk/game.h"

// Placeholder until the pictures are drawn: clears the play area, marks the
// archer, waits for the retrace and shows the buffer.
void DisplaySprites() {
    std::memset(ScrnBuf, 0, 54400);
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) ScrnBuf[(Soruka.Pos.Y + dy) * 320 + Soruka.Pos.X + dx] = 15;
    WaitVerticalRetraceStart();
    std::memcpy(Scrn, ScrnBuf, 64000);
    TraceFrame();
}

void TraceFrame() {}
