// What the system makes of one byte of a code page, as UTF-8: Windows' own
// code page `windowsNumber` there, iconv's `iconvName` elsewhere; "" for a
// byte it gives no character, or where it has no such table. The tests of
// our tables check every byte against it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include <cstdint>
#include <string>

namespace text_test {

inline std::string SystemUtf8(unsigned windowsNumber, const char* iconvName, uint8_t byte) {
#ifdef _WIN32
  (void)iconvName;
  const char in[1] = {static_cast<char>(byte)};
  wchar_t wide[2] = {};
  const int n = MultiByteToWideChar(windowsNumber, MB_ERR_INVALID_CHARS, in, 1, wide, 2);
  if (n <= 0) return "";
  char out[8] = {};
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, out, sizeof out, nullptr, nullptr);
  return m > 0 ? std::string(out, static_cast<size_t>(m)) : "";
#else
  (void)windowsNumber;
  iconv_t converter = iconv_open("UTF-8", iconvName);
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(byte)};
  char out[8] = {};
  char* inAt = in;
  char* outAt = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t done = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (done == static_cast<size_t>(-1)) return "";
  return std::string(out, outAt);
#endif
}

}  // namespace text_test
