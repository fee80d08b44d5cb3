// The DOS code pages a stock database's texts may be in, as Unicode: a
// glyph for every byte, control positions included, since the screen shows
// one for each. A PC kept its texts in the code page of its country (437 in
// the US, 850 in most of western Europe, 865 in the Nordic countries, ...);
// the record holds only bytes, so the user says which. The printer prints
// 0x20-0x7E and 0x80-0xFF with the same glyphs; what it does with the
// others is its own business.
//
// The upper halves are the C library's iconv tables, generated once into
// code_page_tables.h (tools/make-code-page-tables.sh). Bytes 0x00-0x1F and
// 0x7F are the PC's screen glyphs (☺, ♥, ⌂, ...) in every code page, as the
// video card's font drew them whatever the code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "text/code_page_tables.h"

namespace text {

enum class CodePage : uint16_t {
  k437 = 437,
  k737 = 737,
  k850 = 850,
  k852 = 852,
  k857 = 857,
  k860 = 860,
  k861 = 861,
  k863 = 863,
  k865 = 865,
  k866 = 866,
};

inline constexpr CodePage kCodePages[] = {
    CodePage::k437, CodePage::k737, CodePage::k850, CodePage::k852, CodePage::k857,
    CodePage::k860, CodePage::k861, CodePage::k863, CodePage::k865, CodePage::k866,
};

// What a refusal of a code page names as the ones there are.
inline constexpr std::string_view kCodePageNumbers = "437, 737, 850, 852, 857, 860, 861, 863, 865, 866";

constexpr int CodePageNumber(CodePage page) { return static_cast<int>(page); }

// "850" as CodePage::k850; nothing for a number that is not one of them.
std::optional<CodePage> CodePageNumbered(std::string_view number);

namespace code_page {

inline constexpr char32_t kControlGlyphs[32] = {
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
};

constexpr const char32_t* UpperHalf(CodePage page) {
  switch (page) {
    case CodePage::k737: return code_page_tables::kUpperHalf737;
    case CodePage::k850: return code_page_tables::kUpperHalf850;
    case CodePage::k852: return code_page_tables::kUpperHalf852;
    case CodePage::k857: return code_page_tables::kUpperHalf857;
    case CodePage::k860: return code_page_tables::kUpperHalf860;
    case CodePage::k861: return code_page_tables::kUpperHalf861;
    case CodePage::k863: return code_page_tables::kUpperHalf863;
    case CodePage::k865: return code_page_tables::kUpperHalf865;
    case CodePage::k866: return code_page_tables::kUpperHalf866;
    case CodePage::k437: break;
  }
  return code_page_tables::kUpperHalf437;
}

}  // namespace code_page

// The glyph of `byte`; U+FFFD for the few bytes a code page gives no
// character (857's 0xD5, 0xE7 and 0xF2).
constexpr char32_t CodePageToUnicode(CodePage page, uint8_t byte) {
  if (byte < 32) return code_page::kControlGlyphs[byte];
  if (byte < 127) return byte;
  if (byte == 127) return U'⌂';
  const char32_t c = code_page::UpperHalf(page)[byte - 128];
  return c == 0 ? 0xFFFD : c;
}

// The glyph as UTF-8.
std::string_view CodePageToUtf8(CodePage page, uint8_t byte);

// UTF-8 text as the code page's bytes, for text that comes from outside (a
// setting, an imported file, a key typed) and goes to the printer or a
// stock record. The control glyphs of bytes 0-31 and 127 stand for the
// control codes themselves and are never chosen. What becomes of the
// control characters U+0000-U+001F and U+007F is the caller's to say: text
// for the printer refuses them, a stock record's text keeps them as the
// bytes they are (a line break in a description stays one).
enum class CodePageControls { kRefused, kAsThemselves };
struct CodePageText {
  size_t Length = 0;      // bytes written to the output
  bool Complete = true;   // every character had a byte, and the output held them
  char32_t Missing = 0;   // the first character without a byte (0xFFFD: bytes that are not UTF-8);
                          // 0 when Complete is false only because the output was full
};
// Writes at most `capacity` bytes to `out`; a character without a byte (or
// a byte that is not UTF-8) becomes '?'.
CodePageText Utf8ToCodePage(CodePage page, std::string_view utf8, char* out, size_t capacity,
                            CodePageControls controls = CodePageControls::kRefused);

}  // namespace text
