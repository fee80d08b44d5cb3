// Real48: the 6-byte floating-point format of every quantity.
//
//   byte 0     exponent e, bias 129; e = 0 means zero whatever the other bits
//   bytes 1-4  mantissa bits 0-31 (least significant first)
//   byte 5     bits 0-6 mantissa bits 32-38, bit 7 the sign
//
// value = (-1)^sign * (1 + m / 2^39) * 2^(e - 129). A double holds every
// Real48 exactly, so values are decoded once and carried as doubles.
#pragma once

#include <cstdint>

namespace stock {

struct Real48 {
  uint8_t Bytes[6] = {};

  // The number held. Exponent 0 gives zero, negative zero when the sign bit
  // is set (it prints as -0.00).
  double Value() const;
  // Zero as the reports test it: exponent byte 0 and sign bit clear. A
  // negative zero is not zero here.
  bool IsZero() const { return Bytes[0] == 0 && (Bytes[5] & 0x80) == 0; }
};

double DecodeReal48(const uint8_t* bytes);

}  // namespace stock
