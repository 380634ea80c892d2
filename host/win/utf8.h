// The program speaks UTF-8; Windows' own calls take UTF-16.
#pragma once

#include <string>

namespace host::win {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const wchar_t* wide);

}  // namespace host::win
