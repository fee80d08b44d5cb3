#include "stock/format_qty.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace stock {
namespace {

using u128 = unsigned __int128;

constexpr int kSignificantDigits = 11;

u128 Pow10(int n) {
  u128 p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Decimal digits of n into out (no terminator); returns how many.
size_t Digits(u128 n, char* out) {
  char rev[48];
  size_t len = 0;
  do {
    rev[len++] = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  } while (n != 0);
  for (size_t i = 0; i < len; ++i) out[i] = rev[len - 1 - i];
  return len;
}

// The digits of |v| rounded to 11 significant digits and then to the
// hundredth, as a string of digits whose last two are the hundredths.
size_t HundredthsDigits(double magnitude, char* out) {
  // Below 0.004 nothing survives either rounding.
  if (!(magnitude >= 0.004)) return Digits(0, out);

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

  // magnitude = mantissa * 2^exponent exactly.
  int binaryExponent;
  const double fraction = std::frexp(magnitude, &binaryExponent);
  const u128 mantissa = static_cast<u128>(std::ldexp(fraction, 53));
  const int e2 = binaryExponent - 53;

  // Scale to 11 significant digits: x = magnitude / 10^q lies in [10^10, 10^11).
  int k = static_cast<int>(std::floor(std::log10(magnitude)));
  u128 num, den;
  for (;;) {
    const int q = k - (kSignificantDigits - 1);
    num = mantissa << (e2 > 0 ? e2 : 0);
    den = u128{1} << (e2 < 0 ? -e2 : 0);
    if (q < 0) num *= Pow10(-q);
    if (q > 0) den *= Pow10(q);
    const u128 whole = num / den;
    if (whole < Pow10(kSignificantDigits - 1)) {
      --k;
    } else if (whole >= Pow10(kSignificantDigits)) {
      ++k;
    } else {
      break;
    }
  }
  const int q = k - (kSignificantDigits - 1);
  const u128 significant = (2 * num + den) / (2 * den);  // halves away from zero

  if (q >= -2) {
    size_t n = Digits(significant, out);
    for (int i = 0; i < q + 2; ++i) out[n++] = '0';
    return n;
  }
  const u128 divisor = Pow10(-2 - q);
  return Digits((2 * significant + divisor) / (2 * divisor), out);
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
