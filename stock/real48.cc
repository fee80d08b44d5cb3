#include "stock/real48.h"

#include <bit>

namespace stock {

double DecodeReal48(const uint8_t* b) {
  const uint64_t sign = uint64_t{b[5] & 0x80u} << 56;
  if (b[0] == 0) return std::bit_cast<double>(sign);  // zero, or negative zero
  // Every Real48 is a normal double: the same implied leading 1, the 39
  // mantissa bits at the top of the double's 52, the exponent rebased.
  const uint64_t mantissa = uint64_t{b[1]} | uint64_t{b[2]} << 8 | uint64_t{b[3]} << 16 | uint64_t{b[4]} << 24 |
                            uint64_t{b[5] & 0x7Fu} << 32;
  const uint64_t exponent = uint64_t{b[0]} - 129 + 1023;
  return std::bit_cast<double>(sign | exponent << 52 | mantissa << 13);
}

double Real48::Value() const { return DecodeReal48(Bytes); }

}  // namespace stock
