/*
 * Converts between code page bytes and UTF-8. Going out, a byte is looked up in a table built at
 * compile time for each page. Coming in, the text is decoded one character at a time and each
 * character is searched for in the page's upper half. Malformed input and characters without a
 * byte do not stop the conversion: they become '?' and are noted in the result.
 */
#include "text/code_page.h"

#include <array>
#include <charconv>
#include <system_error>

#include "text/utf8_encoding.h"

namespace text {
namespace {

constexpr size_t kPageCount = sizeof kCodePages / sizeof kCodePages[0];

using Utf8Table = std::array<Utf8Char, 256>;

constexpr std::array<Utf8Table, kPageCount> BuildTables() {
  std::array<Utf8Table, kPageCount> tables{};
  for (size_t page = 0; page < kPageCount; ++page) {
    for (int i = 0; i < 256; ++i) {
      tables[page][i] = EncodeUtf8(CodePageToUnicode(kCodePages[page], static_cast<uint8_t>(i)));
    }
  }
  return tables;
}

constexpr std::array<Utf8Table, kPageCount> kTables = BuildTables();

// The position here must match the order of kCodePages, which BuildTables follows. A page not in
// the list gets index 0, which is 437, the same fallback as in UpperHalf.
constexpr size_t PageIndex(CodePage page) {
  for (size_t i = 0; i < kPageCount; ++i) {
    if (kCodePages[i] == page) return i;
  }
  return 0;
}

// The byte of a character, -1 for none.
int ByteOf(CodePage page, char32_t c, CodePageControls controls) {
  if (c >= 0x20 && c < 0x7F) return static_cast<int>(c);
  if (c < 0x80) return controls == CodePageControls::kAsThemselves ? static_cast<int>(c) : -1;
  const char32_t* upper = code_page::UpperHalf(page);
  for (int byte = 128; byte < 256; ++byte) {
    // A position without a character holds 0 and cannot match, since c is at least 0x80 here.
    if (upper[byte - 128] == c) return byte;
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
  // 0xC0 and 0xC1 could only begin overlong forms, and leads from 0xF5 up would pass U+10FFFF.
  if (lead >= 0xC2 && lead < 0xE0) {
    more = 1;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    more = 2;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    more = 3;
  } else {
    return 0xFFFD;
  }
  // Keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for one, two or three bytes to follow.
  // For C3 A9, 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9, é.
  char32_t c = lead & (0x3F >> more);
  for (int i = 0; i < more; ++i) {
    // The offending byte is not consumed, so it starts the next character: C3 41 gives 0xFFFD and
    // then 'A'.
    if (*at >= s.size() || (static_cast<uint8_t>(s[*at]) & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (static_cast<uint8_t>(s[(*at)++]) & 0x3F);
  }
  const char32_t least[] = {0, 0x80, 0x800, 0x10000};
  if (c < least[more] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return 0xFFFD;
  return c;
}

}  // namespace

std::optional<CodePage> CodePageNumbered(std::string_view number) {
  int value = 0;
  const char* end = number.data() + number.size();
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  // The length check refuses forms such as "0437", which would parse to 437.
  if (error != std::errc() || stop != end || number.size() != 3) return std::nullopt;
  for (const CodePage page : kCodePages) {
    if (CodePageNumber(page) == value) return page;
  }
  return std::nullopt;
}

std::string_view CodePageToUtf8(CodePage page, uint8_t byte) { return kTables[PageIndex(page)][byte].View(); }

CodePageText Utf8ToCodePage(CodePage page, std::string_view utf8, char* out, size_t capacity,
                            CodePageControls controls) {
  CodePageText result;
  for (size_t at = 0; at < utf8.size();) {
    const char32_t c = NextCharacter(utf8, &at);
    int byte = c == 0xFFFD ? -1 : ByteOf(page, c, controls);
    if (byte < 0) {
      // Complete is still true only at the first failure, so later ones do not overwrite Missing.
      if (result.Complete) result.Missing = c;
      result.Complete = false;
      byte = '?';
    }
    // Checked only when another byte is waiting, so text that fills the output exactly stays
    // Complete.
    if (result.Length == capacity) {
      result.Complete = false;
      break;
    }
    out[result.Length++] = static_cast<char>(byte);
  }
  return result;
}

}  // namespace text
