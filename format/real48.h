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
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace format {

using Real48Bytes = std::array<uint8_t, 6>;

// The number held. Exponent 0 gives zero, -0.0 when the sign bit is set.
// Inline: a report decodes some twenty quantities an item.
inline double DecodeReal48(const uint8_t* bytes) {
  // Exponent 0 is a zero, whatever the other bytes hold: only its sign is
  // read. Half of the quantities a report reads are such zeros.
  if (bytes[0] == 0) return (bytes[5] & 0x80) != 0 ? -0.0 : 0.0;
  // The six bytes as one little-endian word: bits 0-7 the exponent, 8-46 the
  // mantissa, 47 the sign.
  uint32_t low;
  uint16_t high;
  std::memcpy(&low, bytes, 4);
  std::memcpy(&high, bytes + 4, 2);
  if constexpr (std::endian::native == std::endian::big) {
    low = __builtin_bswap32(low);
    high = __builtin_bswap16(high);
  }
  const uint64_t word = low | uint64_t{high} << 32;
  // The same implied leading 1 as a double: the 39 mantissa bits go to the
  // top of the double's 52 (bit 8 to bit 13) and the exponent is rebased
  // (bias 129 to 1023).
  const uint64_t sign = word >> 47 << 63;
  const uint64_t exponent = (word & 0xFF) + 1023 - 129;
  const uint64_t mantissa = word << 5 & ((uint64_t{1} << 52) - (uint64_t{1} << 13));
  return std::bit_cast<double>(sign | exponent << 52 | mantissa);
}

// The Real48 nearest to `value`, ties to an even mantissa. Zero of either
// sign gives six zero bytes, as does a magnitude below 2^-129. Nothing for
// NaN, infinities and magnitudes that round to 2^127 or beyond.
std::optional<Real48Bytes> EncodeReal48(double value);

}  // namespace format
