// The frame's own work, apart from the wait for the retrace that shows it.
#pragma once

// Paints the play area of ScrnBuf, counts the explosions down with their
// tones and plays the bow; DisplaySprites then waits, copies and traces.
void ComposeFrame();
// The end of DisplaySprites once its retrace has begun: the copy and the trace.
void ShowComposedFrame();
