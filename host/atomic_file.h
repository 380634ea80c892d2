// Files written whole or not at all.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Calls write with a temporary file beside path and renames it over path when
// write and the close succeed: an interrupted or failed write leaves the old
// file or none, never half of one. False (and no temporary left) on failure.
bool WriteAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write);

}  // namespace host
