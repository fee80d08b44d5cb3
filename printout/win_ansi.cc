#include "printout/win_ansi.h"

#include <iterator>

namespace printout {

namespace {

// Bytes 0x80 to 0x9F, which Windows Latin 1 gives to typographic marks
// where ISO Latin 1 has control codes; 0 for the five it leaves unused.
constexpr char32_t kHighControls[32] = {
    U'\u20AC', 0,         U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0,         U'\u017D', 0,
    0,         U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0,         U'\u017E', U'\u0178',
};

}  // namespace

unsigned char WinAnsiByte(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return static_cast<unsigned char>(c);
  // The no-break space is a blank on paper; the plain one is what a reader
  // of the PDF's text expects there.
  if (c == 0xA0) return ' ';
  if (c > 0xA0 && c <= 0xFF) return static_cast<unsigned char>(c);
  for (size_t i = 0; i < std::size(kHighControls); ++i) {
    if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<unsigned char>(0x80 + i);
  }
  return '?';
}

}  // namespace printout
