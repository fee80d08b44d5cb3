// The printed form of a quantity: fixed point with two decimals.
//
// At most 11 significant digits come from the value (further digit
// positions, integer or decimal, print as zeros); that is then rounded to the
// hundredth, halves away from zero at both steps. Every negative value gets a
// minus sign, also one that rounds to zero and also negative zero. The text
// is right-aligned in `width` columns; a longer one is given whole.
#pragma once

#include <cstddef>
#include <string_view>

namespace stock {

// The longest text without its fill: a sign, 39 integer digits (a Real48
// reaches 1.7e38), the point and two decimals.
constexpr size_t kQtyTextMax = 43;

// Writes the text into out, which has room for the larger of width and
// kQtyTextMax, and may use that room past the text as scratch; returns the
// text's length. The reports format straight into the line they print.
size_t FormatQtyTo(double value, int width, char* out);

struct QtyText {
  char Text[64];
  size_t Length = 0;
  std::string_view View() const { return {Text, Length}; }
};

// The same, for a width up to 64.
QtyText FormatQty(double value, int width);

}  // namespace stock
