// Placeholder until the writer lands: writes nothing.
#include "tools/pcxwrite.h"
namespace tools {
std::vector<std::uint8_t> EncodePcx(int, int, const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&) { return {}; }
bool WritePcx(const std::string&, int, int, const std::vector<std::uint8_t>&, const std::vector<std::uint8_t>&) { return false; }
}
