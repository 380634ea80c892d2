// The native libraries under SDL, where their defaults do not suit a game:
// Xlib ends the program on a lost display connection by its own exit, and
// ALSA prints its own diagnostics.
#pragma once

namespace host {

// Calls lost, which must not return, when the X connection breaks (the
// server went away or killed the client); Xlib would otherwise exit through
// the program's destructors, which talk to the dead connection again.
void OnX11ConnectionLost(void (*lost)());

// Keeps ALSA's own error messages off standard error: the host says in one
// line of its own why there is no sound.
void QuietAlsa();

}  // namespace host
