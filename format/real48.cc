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
