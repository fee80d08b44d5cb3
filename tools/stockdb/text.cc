/*
 * Converts text between code page 437 and UTF-8, and quotes it for messages. Bytes below 0x80 are
 * the same in both and pass unchanged, except where Quoted escapes them; the upper half goes
 * through one glyph table, which Utf8AsCp437 searches backwards.
 */
#include "tools/stockdb/text.h"

#include <cstdint>

#include "text/cp437.h"

namespace stockdb {

void AppendCp437AsUtf8(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      out += text::Cp437ToUtf8(byte);
    }
  }
}

// On failure out holds what was converted before the character that stopped it; missing is set
// only then.
bool Utf8AsCp437(std::string_view utf8, std::string* out, char32_t* missing) {
  out->clear();
  for (size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<uint8_t>(utf8[at]);
    if (lead < 0x80) {
      *out += utf8[at++];
      continue;
    }
    // The code page's upper half is at most three bytes of UTF-8: find the
    // glyph whose UTF-8 stands here.
    bool found = false;
    for (int byte = 0x80; byte <= 0xFF && !found; ++byte) {
      const std::string_view glyph = text::Cp437ToUtf8(static_cast<uint8_t>(byte));
      // A glyph cut short by the end of the text compares unequal, so nothing is read past the
      // end.
      if (utf8.compare(at, glyph.size(), glyph) == 0) {
        *out += static_cast<char>(byte);
        at += glyph.size();
        found = true;
      }
    }
    if (!found) {
      // Name the character it lacks, or say the bytes are no UTF-8.
      const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      // E2 82 AC has length 3: the lead gives 2, then 0x82, then 0x20AC. A stray or absent
      // continuation byte gives 0xFFFD.
      char32_t c = length == 1 ? 0xFFFD : lead & (0x7F >> length);
      for (int i = 1; i < length && c != 0xFFFD; ++i) {
        if (at + static_cast<size_t>(i) >= utf8.size() || (static_cast<uint8_t>(utf8[at + i]) & 0xC0) != 0x80) {
          c = 0xFFFD;
        } else {
          c = (c << 6) | (static_cast<uint8_t>(utf8[at + i]) & 0x3F);
        }
      }
      *missing = c;
      return false;
    }
  }
  return true;
}

// Backslash is escaped too, so the result stays unambiguous; a tab becomes \x09.
std::string Quoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else if (byte < 0x80) {
      out += c;
    } else {
      out += text::Cp437ToUtf8(byte);
    }
  }
  out += '"';
  return out;
}

}  // namespace stockdb
