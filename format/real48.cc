#include "format/real48.h"

#include <bit>
#include <cmath>

namespace format {
namespace {

constexpr int kMantissaBits = 39;
constexpr int kExponentBias = 129;
constexpr uint64_t kMantissaMask = (uint64_t{1} << kMantissaBits) - 1;

Real48Bytes FromFields(int exponent, uint64_t mantissa, bool negative) {
  Real48Bytes bytes{};
  bytes[0] = static_cast<uint8_t>(exponent);
  for (int i = 0; i < 5; ++i) bytes[1 + i] = static_cast<uint8_t>(mantissa >> (8 * i));
  if (negative) bytes[5] |= 0x80;
  return bytes;
}

}  // namespace

double DecodeReal48(const uint8_t* b) {
  const uint64_t sign = uint64_t{b[5] & 0x80u} << 56;
  if (b[0] == 0) return std::bit_cast<double>(sign);
  // The same implied leading 1 as a double: the 39 mantissa bits go to the
  // top of the double's 52 and the exponent is rebased.
  const uint64_t mantissa = uint64_t{b[1]} | uint64_t{b[2]} << 8 | uint64_t{b[3]} << 16 |
                            uint64_t{b[4]} << 24 | uint64_t{b[5] & 0x7Fu} << 32;
  const uint64_t exponent = uint64_t{b[0]} - kExponentBias + 1023;
  return std::bit_cast<double>(sign | exponent << 52 | mantissa << 13);
}

std::optional<Real48Bytes> EncodeReal48(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(value);
  if (magnitude == 0.0) return Real48Bytes{};

  // magnitude = (2 * fraction) * 2^(exp2 - 1), the leading 1 left implied.
  int exp2 = 0;
  const double fraction = std::frexp(magnitude, &exp2);
  int exponent = exp2 - 1 + kExponentBias;
  // Scaling by a power of two is exact: nearbyint's is the only rounding,
  // to nearest with ties to even in the default mode.
  auto mantissa = static_cast<uint64_t>(std::nearbyint(std::ldexp(2 * fraction - 1, kMantissaBits)));
  if (mantissa > kMantissaMask) {  // rounded up to the next power of two
    mantissa = 0;
    ++exponent;
  }
  if (exponent > 255) return std::nullopt;
  if (exponent < 1) {
    // No subnormals: zero or the smallest value 2^-128, whichever is nearer.
    if (magnitude > std::ldexp(1.0, -kExponentBias)) return FromFields(1, 0, negative);
    return Real48Bytes{};
  }
  return FromFields(exponent, mantissa, negative);
}

}  // namespace format
