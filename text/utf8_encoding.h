// One character as UTF-8, worked out at compile time where it can be: the
// screen's glyph table is built from it, and the print preview's text.
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

struct Utf8Char {
  char Bytes[4] = {};
  uint8_t Length = 0;

  constexpr std::string_view View() const { return {Bytes, Length}; }
};

constexpr Utf8Char EncodeUtf8(char32_t c) {
  Utf8Char u;
  if (c < 0x80) {
    u.Bytes[0] = static_cast<char>(c);
    u.Length = 1;
  } else if (c < 0x800) {
    u.Bytes[0] = static_cast<char>(0xC0 | (c >> 6));
    u.Bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
    u.Length = 2;
  } else if (c < 0x10000) {
    u.Bytes[0] = static_cast<char>(0xE0 | (c >> 12));
    u.Bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    u.Bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
    u.Length = 3;
  } else {
    u.Bytes[0] = static_cast<char>(0xF0 | (c >> 18));
    u.Bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    u.Bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    u.Bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
    u.Length = 4;
  }
  return u;
}

}  // namespace text
