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

// Whether Windows takes `name` for a device in every directory: CON, PRN,
// AUX, NUL, COM1-9 and LPT1-9, with any extension ("LPT1.PRN").
bool IsDeviceName(std::wstring_view name);

// `utf8` for the wide file calls, reaching a file, never a device: a file
// named like one (the printer file LPT1.PRN) is named by its whole path in
// the namespace without devices ("\\?\C:\x\LPT1.PRN").
std::wstring FileName(std::string_view utf8);

}  // namespace platform
