// Placeholder until the drawn font lands: every glyph blank.
#include "pc/font.h"

namespace pc {
extern const std::uint8_t Font8x8[256][8] = {};
}  // namespace pc
