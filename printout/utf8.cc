/*
 * Encodes one character at a time, appending its bytes after whatever `out` already holds.
 */
#include "printout/utf8.h"

#include "text/utf8_encoding.h"

namespace printout {

void AppendUtf8(std::string& out, char32_t c) { out += text::EncodeUtf8(c).View(); }

std::string ToUtf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) AppendUtf8(out, c);
  return out;
}

}  // namespace printout
