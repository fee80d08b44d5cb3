#include "text/cp437.h"

#include <array>

#include "text/utf8_encoding.h"

namespace text {
namespace {

constexpr std::array<Utf8Char, 256> BuildTable() {
  std::array<Utf8Char, 256> table{};
  for (int i = 0; i < 256; ++i) table[i] = EncodeUtf8(Cp437ToUnicode(static_cast<uint8_t>(i)));
  return table;
}

constexpr std::array<Utf8Char, 256> kTable = BuildTable();

// The byte of a character, -1 for none.
int ByteOf(char32_t c, Cp437Controls controls) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  if (c < 0x80) return controls == Cp437Controls::kAsThemselves ? static_cast<int>(c) : -1;
  for (int byte = 128; byte < 256; ++byte) {
    if (Cp437ToUnicode(static_cast<uint8_t>(byte)) == c) return byte;
  }
  return -1;
}

// The next character of `s` from `*at`, moving past it; 0xFFFD for bytes
// that do not make one (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate).
char32_t NextCharacter(std::string_view s, size_t* at) {
  const auto lead = static_cast<uint8_t>(s[(*at)++]);
  if (lead < 0x80) return lead;
  int more = 0;
  if (lead >= 0xC2 && lead < 0xE0) {
    more = 1;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    more = 2;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    more = 3;
  } else {
    return 0xFFFD;
  }
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    if (*at >= s.size() || (static_cast<uint8_t>(s[*at]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<uint8_t>(s[(*at)++]) & 0x3F);
  }
  const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0xFFFD;
  return c;
}

}  // namespace

std::string_view Cp437ToUtf8(uint8_t byte) { return kTable[byte].View(); }

Cp437Text Utf8ToCp437(std::string_view utf8, char* out, size_t capacity, Cp437Controls controls) {
  Cp437Text result;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCharacter(utf8, &at);
    int byte = c == 0xFFFD ? -1 : ByteOf(c, controls);
    if (byte < 0) {
      if (result.Complete) result.Missing = c;
      result.Complete = false;
      byte = '?';
    }
    if (result.Length == capacity) {
      result.Complete = false;
      break;
    }
    out[result.Length++] = static_cast<char>(byte);
  }
  return result;
}

}  // namespace text
