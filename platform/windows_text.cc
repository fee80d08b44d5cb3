#include "platform/windows_text.h"

#include <windows.h>

#include <cwctype>

namespace platform {

std::wstring WideText(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return wide;
}

std::string Utf8Text(const wchar_t* wide, size_t length) {
  if (length == 0) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(), n, nullptr, nullptr);
  return utf8;
}

// Whether `name` is one Windows takes for a device in any directory: CON,
// PRN, AUX, NUL, COM1-9 and LPT1-9, with any extension ("LPT1.PRN").
bool IsDeviceName(std::wstring_view name) {
  std::wstring base(name.substr(0, name.find(L'.')));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(towupper(c));
  if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL") return true;
  return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
         base[3] >= L'1' && base[3] <= L'9';
}

// A path for the file calls. This file system reaches files, never
// devices: a file named like a device (the printer file LPT1.PRN) is named
// by its whole path in the namespace without devices ("\\?\C:\x\LPT1.PRN").
std::wstring FileName(std::string_view utf8) {
  const std::wstring path = WideText(utf8);
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring last = slash == std::wstring::npos ? path : path.substr(slash + 1);
  if (!IsDeviceName(last) || path.rfind(L"\\\\", 0) == 0) return path;
  // The directory's whole path, as Windows makes it whole, then the name.
  const std::wstring directory = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
  const DWORD n = GetFullPathNameW(directory.c_str(), 0, nullptr, nullptr);
  if (n == 0) return path;
  std::wstring whole(n, L'\0');
  const DWORD got = GetFullPathNameW(directory.c_str(), n, whole.data(), nullptr);
  if (got == 0 || got >= n) return path;
  whole.resize(got);
  for (wchar_t& c : whole) {
    if (c == L'/') c = L'\\';
  }
  if (whole.back() != L'\\') whole += L'\\';
  const bool share = whole.rfind(L"\\\\", 0) == 0;
  return (share ? L"\\\\?\\UNC\\" + whole.substr(2) : L"\\\\?\\" + whole) + last;
}

}  // namespace platform
