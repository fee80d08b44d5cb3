// Whole numbers as decimal text, without allocation: every number the
// screen, the printer, the error file and the exports show goes through here.
#pragma once

#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace text {

// 10^0 .. 10^19, every power of ten 64 bits hold: 10^n is the least number
// of n + 1 digits.
inline constexpr std::array<uint64_t, 20> kPowersOf10 = [] {
  std::array<uint64_t, 20> powers{};
  uint64_t p = 1;
  for (uint64_t& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// How many decimal digits n has, none for 0: about log10 of its top bit
// (log10 2 ~ 1233 / 4096), put right by one comparison.
constexpr int DigitCount(uint64_t n) {
  const int guess = (std::bit_width(n) * 1233) >> 12;
  return guess + (n >= kPowersOf10[static_cast<size_t>(guess)] ? 1 : 0);
}

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes the decimal digits of n (at most 20) so that they end just before
// end, two at a time: a division by the constant 100 is a multiplication, in
// the width of n's own type. Returns where they begin. For the printed
// quantities and the screen's progress fields, written for every item.
template <std::unsigned_integral T>
inline char* DigitsBefore(char* end, T n) {
  while (n >= 100) {
    const T rest = n / 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (n - 100 * rest), 2);
    n = rest;
  }
  if (n >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

class DecimalText {
 public:
  template <std::integral T>
  explicit DecimalText(T value)
      : length_(static_cast<uint8_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_)) {}

  // Points into this object: use it within the expression that made a
  // temporary one, or keep the object.
  std::string_view View() const { return {digits_, length_}; }

 private:
  char digits_[24];  // a 64-bit number and its sign
  uint8_t length_;
};

}  // namespace text
