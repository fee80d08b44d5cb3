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

struct QtyText {
  char Text[64];
  size_t Length = 0;
  std::string_view View() const { return {Text, Length}; }
};

QtyText FormatQty(double value, int width);

}  // namespace stock
