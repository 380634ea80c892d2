// Windows has no X11 connection to lose and no ALSA to quieten.
#include "host/sdl/native.h"

namespace host {

void OnX11ConnectionLost(void (*)()) {}

void QuietAlsa() {}

}  // namespace host
