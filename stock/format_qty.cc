#include "stock/format_qty.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "text/decimal_text.h"

namespace stock {
namespace {

using U128 = unsigned __int128;

constexpr int kSignificantDigits = 11;
constexpr uint64_t kLowest = 10'000'000'000;        // 10^10: the smallest 11-digit number
constexpr uint64_t kBeyond = 100'000'000'000;       // 10^11

// base^n; callers keep it below 2^128 (10^25 at most here).
constexpr U128 Pow(uint64_t base, int n) {
  U128 p = 1;
  while (n-- > 0) p *= base;
  return p;
}

// Decimal digits of n into out (no terminator); returns how many.
size_t Digits(uint64_t n, char* out) {
  const text::DecimalText text(n);
  std::memcpy(out, text.View().data(), text.View().size());
  return text.View().size();
}

// x / 10^q for x = mantissa * 2^e2: its whole part, and its value rounded
// half up. Exact: for q <= 0 a product and a shift, for q > 0 a division.
void Scale(uint64_t mantissa, int e2, int q, U128* whole, U128* rounded) {
  if (q <= 0) {
    const U128 product = mantissa * Pow(5, -q);  // 10^-q = 5^-q * 2^-q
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
  const U128 den = (U128{1} << (e2 < 0 ? -e2 : 0)) * Pow(10, q);
  *whole = num / den;
  *rounded = (2 * num + den) / (2 * den);
}

// The digits of |v| rounded to 11 significant digits and then to the
// hundredth, as a string of digits whose last two are the hundredths.
size_t HundredthsDigits(double magnitude, char* out) {
  // Below 0.004 nothing survives either rounding.
  if (!(magnitude >= 0.004)) return Digits(0, out);

  // A whole number below 10^9 keeps every digit and gets two zero decimals
  // from both roundings: most stock quantities, spared the exact scaling.
  if (magnitude < 1e9 && magnitude == std::floor(magnitude)) {
    return Digits(static_cast<uint64_t>(magnitude) * 100, out);
  }

  if (magnitude >= 1e35) {
    // Far beyond any stock quantity: the C library's 11 digits will do.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10e", magnitude);
    size_t n = 0;
    for (const char* p = buf; *p != 'e'; ++p)
      if (*p != '.') out[n++] = *p;
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    for (int i = 0; i < exponent - (kSignificantDigits - 1) + 2; ++i) out[n++] = '0';
    return n;
  }

  // magnitude = mantissa * 2^e2 exactly; it is a normal double here.
  const uint64_t bits = std::bit_cast<uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  const uint64_t mantissa = (bits & ((uint64_t{1} << 52) - 1)) | uint64_t{1} << 52;
  const int e2 = biased - 1075;

  // Scale to 11 significant digits: magnitude / 10^q in [10^10, 10^11). The
  // decimal exponent k starts from the binary one (log10 2 ~ 1233 / 4096)
  // and is put right by the exact test.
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
  const int q = k - (kSignificantDigits - 1);

  if (q >= -2) {
    size_t n = Digits(static_cast<uint64_t>(significant), out);
    for (int i = 0; i < q + 2; ++i) out[n++] = '0';
    return n;
  }
  const uint64_t divisor = static_cast<uint64_t>(Pow(10, -2 - q));
  return Digits((2 * static_cast<uint64_t>(significant) + divisor) / (2 * divisor), out);
}

}  // namespace

QtyText FormatQty(double value, int width) {
  char digits[56];
  size_t n = HundredthsDigits(std::fabs(value), digits);
  // At least one integer digit.
  while (n < 3) {
    std::memmove(digits + 1, digits, n);
    digits[0] = '0';
    ++n;
  }
  char body[60];
  size_t len = 0;
  if (std::signbit(value)) body[len++] = '-';
  std::memcpy(body + len, digits, n - 2);
  len += n - 2;
  body[len++] = '.';
  body[len++] = digits[n - 2];
  body[len++] = digits[n - 1];

  QtyText text;
  const size_t pad = width > 0 && static_cast<size_t>(width) > len ? static_cast<size_t>(width) - len : 0;
  std::memset(text.Text, ' ', pad);
  std::memcpy(text.Text + pad, body, len);
  text.Length = pad + len;
  return text;
}

}  // namespace stock
