#include "stock/format_qty.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "text/decimal_text.h"

namespace stock {
namespace {

using U128 = unsigned __int128;

constexpr int kSignificantDigits = 11;
constexpr uint64_t kLowest = 10'000'000'000;   // 10^10: the smallest 11-digit number
constexpr uint64_t kBeyond = 100'000'000'000;  // 10^11

// base^0 .. base^28, every one below 2^128 for the bases used here.
constexpr std::array<U128, 29> PowersOf(uint64_t base) {
  std::array<U128, 29> powers{};
  U128 p = 1;
  for (U128& power : powers) {
    power = p;
    p *= base;
  }
  return powers;
}
constexpr std::array<U128, 29> kPowersOf5 = PowersOf(5);
constexpr std::array<U128, 29> kPowersOf10 = PowersOf(10);

// x / 10^q for x = mantissa * 2^e2: its whole part, and its value rounded
// half up. Exact: for q <= 0 a product and a shift, for q > 0 a division.
void Scale(uint64_t mantissa, int e2, int q, U128* whole, U128* rounded) {
  if (q <= 0) {
    const U128 product = mantissa * kPowersOf5[static_cast<size_t>(-q)];  // 10^-q = 5^-q * 2^-q
    const int shift = e2 - q;
    if (shift >= 0) {
      *whole = *rounded = product << shift;
    } else {
      *whole = product >> -shift;
      *rounded = (product + (U128{1} << (-shift - 1))) >> -shift;
    }
    return;
  }
  const U128 num = U128{mantissa} << (e2 > 0 ? e2 : 0);
  const U128 den = (U128{1} << (e2 < 0 ? -e2 : 0)) * kPowersOf10[static_cast<size_t>(q)];
  *whole = num / den;
  *rounded = (2 * num + den) / (2 * den);
}

// A normal magnitude below 1e35 rounded half up to 11 significant digits:
// it is about significant * 10^q.
uint64_t Significant(double magnitude, int* q) {
  // magnitude = mantissa * 2^e2 exactly.
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int e2 = biased - 1075;

  // Scale to magnitude / 10^q in [10^10, 10^11). The decimal exponent k
  // starts from the binary one (log10 2 ~ 1233 / 4096) and is put right by
  // the exact test.
  int k = ((biased - 1023) * 1233) >> 12;
  U128 whole, significant;
  for (;;) {
    Scale(mantissa, e2, k - (kSignificantDigits - 1), &whole, &significant);
    if (whole < kLowest) {
      --k;
    } else if (whole >= kBeyond) {
      ++k;
    } else {
      break;
    }
  }
  *q = k - (kSignificantDigits - 1);
  return static_cast<uint64_t>(significant);
}

// A magnitude from 10^9 to below 10^16 rounded to 11 significant digits and
// then to the hundredth, in hundredths.
uint64_t Hundredths(double magnitude) {
  int q = 0;
  const uint64_t significant = Significant(magnitude, &q);
  if (q >= -2) return significant * static_cast<uint64_t>(kPowersOf10[static_cast<size_t>(q + 2)]);
  const auto divisor = static_cast<uint64_t>(kPowersOf10[static_cast<size_t>(-2 - q)]);
  return (2 * significant + divisor) / (2 * divisor);
}

// The same for a magnitude of 10^16 or more, as digits ending just before
// end (at most 41 of them); returns their start. Every digit past the
// eleventh is a zero there, and so are the hundredths.
char* LargeHundredthsDigits(double magnitude, char* end) {
  if (magnitude >= 1e35) {
    // Far beyond any stock quantity: the C library's 11 digits will do.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10e", magnitude);
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    for (int i = 0; i < exponent - (kSignificantDigits - 1) + 2; ++i) *--end = '0';
    end -= kSignificantDigits;
    end[0] = buf[0];
    std::memcpy(end + 1, buf + 2, kSignificantDigits - 1);
    return end;
  }
  int q = 0;
  const uint64_t significant = Significant(magnitude, &q);
  for (int i = 0; i < q + 2; ++i) *--end = '0';
  return text::DigitsBefore(end, significant);
}

}  // namespace

namespace internal {

// A magnitude from 0.004 to below 10^9 rounded to 11 significant digits and
// then to the hundredth, in hundredths. There the 11 digits reach the
// hundredths or further, so the first rounding can only carry into them: with
// magnitude * 100 = whole + fraction, the result is whole + 1 when the
// fraction, rounded to the digits the 11 keep after the hundredths, is a half
// or more, else whole. One product and one comparison; no scaling to 11
// digits and no division.
uint64_t SmallHundredths(double magnitude) {
  // magnitude * 100 = mantissa * 25 * 2^-point exactly, with a point of 21
  // (below 10^9 < 2^30) to 58 (above 0.004 > 2^-8) places: the product, below
  // 2^58, holds the whole part and every bit of the fraction.
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const int point = 1075 - static_cast<int>(bits >> 52) - 2;
  const uint64_t scaled = ((bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52) * 25;
  const uint64_t whole = scaled >> point;
  const uint64_t fraction = scaled << (64 - point);  // in 2^-64ths

  // The whole part holds the first of the 11 digits (none of them below
  // 0.01, where the first is the thousandth); the fraction keeps the rest.
  // Rounded half up to `kept` digits it is a half or more when
  // fraction * 10^kept >= (10^kept - 1) / 2, for kept 0 when fraction >= 1/2:
  // in 2^-63ths, (10^kept - 1) or 1.
  const int kept = kSignificantDigits - text::DigitCount(whole);
  const uint64_t scale = text::kPowersOf10[static_cast<size_t>(kept)];
  const uint64_t half = kept == 0 ? 1 : scale - 1;
  return whole + ((U128{fraction} * scale) >> 63 >= half ? 1 : 0);
}

size_t FormatAnyQtyTo(double value, int width, char* out) {
  const double magnitude = std::fabs(value);
  // The digits end at end; the slack after it lets the copy below take a
  // fixed number of bytes.
  char digits[48 + 16];
  char* const end = digits + 48;
  char* begin;
  if (magnitude < 1e9 && static_cast<double>(static_cast<uint32_t>(magnitude)) == magnitude) {
    // A whole number below 10^9 keeps every digit and gets two zero
    // decimals from both roundings.
    end[-2] = end[-1] = '0';
    begin = text::DigitsBefore(end - 2, static_cast<uint32_t>(magnitude));
  } else {
    if (magnitude < 1e9) {
      begin = text::DigitsBefore(end, magnitude < kLeastPrinted ? 0 : SmallHundredths(magnitude));
    } else {
      begin = magnitude < 1e16 ? text::DigitsBefore(end, Hundredths(magnitude)) : LargeHundredthsDigits(magnitude, end);
    }
    // At least one integer digit.
    while (end - begin < 3) *--begin = '0';
  }

  const bool negative = std::signbit(value);
  const auto count = static_cast<size_t>(end - begin);
  const size_t length = (negative ? 1 : 0) + count + 1;
  const size_t pad = width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
  char* at = out;
  // A report's field (width at most 24, up to 16 integer digits) is filled
  // with fixed-size stores, which the compiler makes a few instructions, and
  // the point and the decimals written over what the copy left past the
  // digits: out has room for kQtyTextMax bytes, and pad + 1 + 16 stays
  // within it. Anything else is written to the byte.
  if (width <= 24 && count - 2 <= 16) {
    std::memset(at, ' ', 24);
    at += pad;
    if (negative) *at++ = '-';
    std::memcpy(at, begin, 16);
  } else {
    std::memset(at, ' ', pad);
    at += pad;
    if (negative) *at++ = '-';
    std::memcpy(at, begin, count - 2);
  }
  at += count - 2;
  at[0] = '.';
  at[1] = end[-2];
  at[2] = end[-1];
  return pad + length;
}

}  // namespace internal

QtyText FormatQty(double value, int width) {
  QtyText text;
  text.Length = FormatQtyTo(value, width < 64 ? width : 64, text.Text);
  return text;
}

}  // namespace stock
