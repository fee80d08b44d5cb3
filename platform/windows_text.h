// Text between the programs' UTF-8 and the UTF-16 of Windows's wide calls,
// for every windows_* file of the machine.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// UTF-16 of `utf8`; bytes that are not UTF-8 become U+FFFD.
std::wstring WideText(std::string_view utf8);
// UTF-8 of `length` UTF-16 units at `wide`.
std::string Utf8Text(const wchar_t* wide, size_t length);

}  // namespace platform
