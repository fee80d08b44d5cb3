// The texts of stock records and keys, in the code page they were written
// in (text/record_code_page.h: STOCK_CODEPAGE, --codepage), as UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "text/code_page.h"
#include "text/record_code_page.h"

namespace stockdb {

// Bytes below 128 stay as they are (control characters included: a line
// break in a description stays a line break); 128..255 become the code
// page's letters, frame characters and signs. Always valid UTF-8.
void AppendTextAsUtf8(std::string& out, std::string_view text);

// The inverse, for texts that come back (stockdb import): ASCII stays as it
// is, and every other character must be one of the code page's upper half.
// False, with the first character it lacks in *missing (0xFFFD for bytes
// that are not UTF-8), otherwise.
bool Utf8AsText(std::string_view utf8, std::string* out, char32_t* missing);

inline std::string TextAsUtf8(std::string_view text) {
  std::string out;
  AppendTextAsUtf8(out, text);
  return out;
}

// A text for a message: in double quotes, as UTF-8, with control
// characters, quotes and backslashes written as escapes (\x0a, \", \\);
// the bytes read in `page`.
std::string Quoted(std::string_view text, text::CodePage page = text::RecordCodePage());
// The same for a text already in UTF-8, as an input file gives it.
std::string QuotedUtf8(std::string_view utf8);

}  // namespace stockdb
