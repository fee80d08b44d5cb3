// The printed form of a quantity: fixed point with two decimals.
//
// At most 11 significant digits come from the value (further digit
// positions, integer or decimal, print as zeros); that is then rounded to the
// hundredth, halves away from zero at both steps. Every negative value gets a
// minus sign, also one that rounds to zero and also negative zero. The text
// is right-aligned in `width` columns; a longer one is given whole.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/decimal_text.h"

namespace stock {

// The longest text without its fill: a sign, 39 integer digits (a Real48
// reaches 1.7e38), the point and two decimals.
constexpr size_t kQtyTextMax = 43;

// Writes the text into out, which has room for the larger of width and
// kQtyTextMax, and may use that room past the text as scratch; returns the
// text's length. The reports format straight into the line they print.
inline size_t FormatQtyTo(double value, int width, char* out);

struct QtyText {
  char Text[64];
  size_t Length = 0;
  std::string_view View() const { return {Text, Length}; }
};

// The same, for a width up to 64.
QtyText FormatQty(double value, int width);

namespace internal {
// FormatQtyTo's common case is inline, for the reports format six
// quantities an item: a magnitude below 10^9 in a field of up to
// kShortField columns that holds it. These do the rest.
//
// The magnitude, from 0.004 to below 10^9, rounded as the text is, in
// hundredths.
uint64_t SmallHundredths(double magnitude);
// Any value in any width.
size_t FormatAnyQtyTo(double value, int width, char* out);

// Such a field is filled with one fixed-size store of blanks; the reports'
// fields are 10 and 13 wide.
constexpr size_t kShortField = 16;
static_assert(kShortField <= kQtyTextMax);
// Below this nothing survives either rounding.
constexpr double kLeastPrinted = 0.004;
}  // namespace internal

inline size_t FormatQtyTo(double value, int width, char* out) {
  using internal::kShortField;
  const double magnitude = std::fabs(value);
  if (magnitude < 1e9 && width <= static_cast<int>(kShortField)) {
    // Below 10^9 the digits are the value's own up to the hundredths, and a
    // whole number's decimals are zeros.
    const auto units = static_cast<uint32_t>(magnitude);
    uint32_t whole = units;
    uint32_t cents = 0;
    if (units != magnitude) {
      const uint64_t hundredths = magnitude < internal::kLeastPrinted ? 0 : internal::SmallHundredths(magnitude);
      whole = static_cast<uint32_t>(hundredths / 100);
      cents = static_cast<uint32_t>(hundredths % 100);
    }
    const bool negative = std::signbit(value);
    const int room = width - 3 - (negative ? 1 : 0);  // for the integer digits
    if (room > 0 && whole < text::kPowersOf10[static_cast<size_t>(room)]) {
      // The point and the decimals at the field's end, the digits and the
      // sign before them, over blanks.
      std::memset(out, ' ', kShortField);
      char* const end = out + width;
      end[-3] = '.';
      std::memcpy(end - 2, text::kDigitPairs + 2 * cents, 2);
      char* const begin = text::DigitsBefore(end - 3, whole);
      if (negative) begin[-1] = '-';
      return static_cast<size_t>(width);
    }
  }
  return internal::FormatAnyQtyTo(value, width, out);
}

}  // namespace stock
