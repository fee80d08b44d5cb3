// The texts of stock records and keys, in code page 437, as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace stockdb {

// Bytes below 128 stay as they are (control characters included: a line
// break in a description stays a line break); 128..255 become the code
// page 437 letters, frame characters and signs. Always valid UTF-8.
void AppendCp437AsUtf8(std::string& out, std::string_view text);

// The inverse, for texts that come back (stockdb import): ASCII stays as it
// is, and every other character must be one of code page 437's upper half.
// False, with the first character it lacks in *missing (0xFFFD for bytes
// that are not UTF-8), otherwise.
bool Utf8AsCp437(std::string_view utf8, std::string* out, char32_t* missing);

inline std::string Cp437AsUtf8(std::string_view text) {
  std::string out;
  AppendCp437AsUtf8(out, text);
  return out;
}

// A text for a message: in double quotes, as UTF-8, with control
// characters, quotes and backslashes written as escapes (\x0a, \", \\).
std::string Quoted(std::string_view text);

}  // namespace stockdb
