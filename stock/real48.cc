#include "stock/real48.h"

#include <cmath>

namespace stock {

double DecodeReal48(const uint8_t* b) {
  const bool negative = (b[5] & 0x80) != 0;
  if (b[0] == 0) return negative ? -0.0 : 0.0;
  const uint64_t mantissa = uint64_t{b[1]} | uint64_t{b[2]} << 8 | uint64_t{b[3]} << 16 | uint64_t{b[4]} << 24 |
                            uint64_t{b[5] & 0x7Fu} << 32;
  const double magnitude = std::ldexp(static_cast<double>(mantissa | uint64_t{1} << 39), b[0] - 129 - 39);
  return negative ? -magnitude : magnitude;
}

double Real48::Value() const { return DecodeReal48(Bytes); }

}  // namespace stock
