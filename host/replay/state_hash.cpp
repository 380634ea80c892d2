#include "host/replay/state_hash.h"

#include <cstdio>

namespace host {

std::string StateHash::Format(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace host
