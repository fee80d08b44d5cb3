// A quantity as a stock record holds it: six Real48 bytes (format/real48.h
// has the layout). A double holds every Real48 exactly, so values are decoded
// once and carried as doubles.
#pragma once

#include <cstdint>

#include "format/real48.h"

namespace stock {

using format::DecodeReal48;

struct Real48 {
  uint8_t Bytes[6] = {};

  // The number held. Exponent 0 gives zero, negative zero when the sign bit
  // is set (it prints as -0.00).
  double Value() const { return DecodeReal48(Bytes); }
  // Zero as the reports test it: exponent byte 0 and sign bit clear. A
  // negative zero is not zero here.
  bool IsZero() const { return Bytes[0] == 0 && (Bytes[5] & 0x80) == 0; }
};

}  // namespace stock
