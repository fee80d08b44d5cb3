// Real48: the 6-byte floating-point format of every quantity.
//
//   byte 0     exponent e, bias 129; e = 0 means zero whatever the other bits
//   bytes 1-4  mantissa bits 0-31 (least significant first)
//   byte 5     bits 0-6 mantissa bits 32-38, bit 7 the sign
//
// value = (-1)^sign * (1 + m / 2^39) * 2^(e - 129). Every Real48 is a normal
// double (39 bits of mantissa, exponents 2^-128..2^126), so decoding is exact
// and never rounds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace format {

using Real48Bytes = std::array<uint8_t, 6>;

// The number held. Exponent 0 gives zero, -0.0 when the sign bit is set.
double DecodeReal48(const uint8_t* bytes);

// The Real48 nearest to `value`, ties to an even mantissa. Zero of either
// sign gives six zero bytes, as does a magnitude below 2^-129. Nothing for
// NaN, infinities and magnitudes that round to 2^127 or beyond.
std::optional<Real48Bytes> EncodeReal48(double value);

}  // namespace format
