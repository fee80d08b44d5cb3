// Quantities: the six Real48 bytes of a stock record decoded to a number,
// and that number printed with two decimals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "stock/format_qty.h"
#include "stock/quantity.h"
#include "tests/support/named_case.h"

namespace stock {
namespace {

using testing_support::PrintTo;

struct FormatCase {
  const char* Name;
  double Value;
  int Width;
  const char* Text;
};

class FormatQtyTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatQtyTest, PrintsTwoDecimalsRightAligned) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatQty(c.Value, c.Width).View(), c.Text) << "value " << c.Value << " width " << c.Width;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatQtyTest,
    testing::Values(
        FormatCase{"PaddedToWidth", 1234.5, 10, "   1234.50"},
        FormatCase{"ListingWidth", 1234.5, 13, "      1234.50"},
        FormatCase{"Zero", 0.0, 13, "         0.00"},
        FormatCase{"NegativeInWidth", -12.5, 13, "       -12.50"},
        FormatCase{"NegativeRoundingToZeroKeepsSign", -0.004, 5, "-0.00"},
        FormatCase{"NegativeZeroKeepsSign", -0.0, 6, " -0.00"},
        FormatCase{"HalfRoundsUp", 0.005, 4, "0.01"},
        FormatCase{"NegativeHalfRoundsAwayFromZero", -0.005, 5, "-0.01"},
        // 0.125 is exact in binary: a true half, away from zero.
        FormatCase{"ExactHalf", 0.125, 4, "0.13"},
        FormatCase{"NegativeExactHalf", -0.125, 5, "-0.13"},
        // Held a hair below the half; eleven digits make it the half.
        FormatCase{"HalfHeldJustBelow", 1.005, 4, "1.01"},
        FormatCase{"OtherHalfHeldJustBelow", 2.675, 4, "2.68"},
        FormatCase{"JustBelowHalf", 0.0049, 4, "0.00"},
        FormatCase{"LessThanOne", 0.5, 4, "0.50"},
        FormatCase{"WidthTooSmallGivesWholeText", 1234.5, 3, "1234.50"},
        FormatCase{"WidthZero", 7.0, 0, "7.00"},
        // Eleven significant digits, the twelfth rounds them.
        FormatCase{"EleventhDigitRoundedUp", 12345678901.5, 13, "12345678902.00"},
        FormatCase{"TwelfthDigitPrintsZero", 123456789012.345, 13, "123456789010.00"},
        FormatCase{"NegativeTwelveDigits", -123456789012.345, 17, " -123456789010.00"},
        FormatCase{"CarryThroughElevenNines", 99999999999.995, 13, "100000000000.00"}),
    testing_support::CaseName());

struct DecodeCase {
  const char* Name;
  uint8_t Bytes[6];
  double Value;
  bool Negative;  // sign of the value, also of a zero
  bool IsZero;    // zero as the reports test it
  const char* Printed;  // FormatQty(value, 13)
};

class Real48DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(Real48DecodeTest, DecodesBytes) {
  const DecodeCase& c = GetParam();
  Real48 r;
  for (int i = 0; i < 6; ++i) r.Bytes[i] = c.Bytes[i];

  EXPECT_EQ(r.Value(), c.Value);
  EXPECT_EQ(std::signbit(r.Value()), c.Negative);
  EXPECT_EQ(DecodeReal48(c.Bytes), c.Value);
  EXPECT_EQ(std::signbit(DecodeReal48(c.Bytes)), c.Negative);
  EXPECT_EQ(r.IsZero(), c.IsZero);
  EXPECT_EQ(FormatQty(r.Value(), 13).View(), c.Printed);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Real48DecodeTest,
    testing::Values(
        DecodeCase{"One", {0x81, 0, 0, 0, 0, 0}, 1.0, false, false, "         1.00"},
        DecodeCase{"MinusOne", {0x81, 0, 0, 0, 0, 0x80}, -1.0, true, false, "        -1.00"},
        DecodeCase{"Half", {0x80, 0, 0, 0, 0, 0}, 0.5, false, false, "         0.50"},
        DecodeCase{"Hundred", {0x87, 0, 0, 0, 0, 0x48}, 100.0, false, false, "       100.00"},
        DecodeCase{"TwelveAndAHalf", {0x84, 0, 0, 0, 0, 0x48}, 12.5, false, false, "        12.50"},
        DecodeCase{"MinusTwelveAndAHalf", {0x84, 0, 0, 0, 0, 0xC8}, -12.5, true, false, "       -12.50"},
        DecodeCase{"Zero", {0, 0, 0, 0, 0, 0}, 0.0, false, true, "         0.00"},
        DecodeCase{"ZeroExponentIgnoresMantissa", {0, 0x12, 0x34, 0x56, 0x78, 0x7F}, 0.0, false, true,
                   "         0.00"},
        DecodeCase{"NegativeZero", {0, 0, 0, 0, 0, 0x80}, -0.0, true, false, "        -0.00"},
        DecodeCase{"NegativeZeroIgnoresMantissa", {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, -0.0, true, false,
                   "        -0.00"},
        // the lowest and the highest mantissa bit
        DecodeCase{"LowestMantissaBit", {0x81, 0x01, 0, 0, 0, 0}, 1.0 + std::ldexp(1.0, -39), false, false,
                   "         1.00"},
        DecodeCase{"HighestMantissaBit", {0x81, 0, 0, 0, 0, 0x40}, 1.5, false, false, "         1.50"},
        DecodeCase{"MantissaBytesInOrder", {0x89, 0x00, 0x00, 0x00, 0x80, 0x1A}, 256.0 * (1.0 + 0x1A8 / 2048.0),
                   false, false, "       309.00"},
        DecodeCase{"Smallest", {0x01, 0, 0, 0, 0, 0}, std::ldexp(1.0, -128), false, false, "         0.00"},
        DecodeCase{"Largest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, std::ldexp(2.0 - std::ldexp(1.0, -39), 126),
                   false, false, "170141183460000000000000000000000000000.00"}),
    testing_support::CaseName());

// The rule worked on the exact decimal expansion of the value (the C
// library prints a double's digits exactly), digit by digit: rounded to 11
// significant digits, then to the hundredth, halves up each time.
std::string RoundedByHand(double value) {
  char expansion[512];
  std::snprintf(expansion, sizeof expansion, "0%.200f", std::fabs(value));
  std::string digits(expansion);
  const size_t point = digits.find('.');
  digits.erase(point, 1);  // the integer digits are digits[0, point)
  auto roundAt = [&digits](size_t keep) {  // keeps digits[0, keep), zeros the rest
    if (keep >= digits.size()) return;
    const bool up = digits[keep] >= '5';
    for (size_t i = keep; i < digits.size(); ++i) digits[i] = '0';
    for (size_t i = keep; up && i-- > 0;) {
      if (digits[i] != '9') {
        ++digits[i];
        break;
      }
      digits[i] = '0';
    }
  };
  const size_t first = digits.find_first_not_of('0');
  if (first != std::string::npos) roundAt(first + 11);
  roundAt(point + 2);
  std::string whole = digits.substr(0, point);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));
  return (std::signbit(value) ? "-" : "") + whole + "." + digits.substr(point, 2);
}

// Every path through FormatQty against the rule: whole numbers, cents,
// halves held a hair either side, and Real48 bit patterns of every size a
// record can hold, both signs.
TEST(FormatQtyTest, AgreesWithTheRuleWorkedByHand) {
  std::mt19937_64 random(1988);
  std::vector<double> values;
  // Where the eleven digits carry into a twelfth, where the first digit
  // moves to another place, and the edges 0.004 and 10^9: a few neighbours
  // either side of each.
  for (double power = 1e-3; power <= 1e10; power *= 10) {
    for (double at : {power, power * (1 - 5e-12), power * 0.4, power * 0.5, power * (0.5 - 5e-12)}) {
      double below = at, above = at;
      for (int i = 0; i < 4; ++i) {
        values.insert(values.end(), {below, above});
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, 1e300);
      }
    }
  }
  for (int i = 0; i < 10000; ++i) {
    const auto n = static_cast<int64_t>(random() % 2'000'000'000'000);
    const double cents = static_cast<double>(n % 100'000'000'000) / 100.0;
    values.insert(values.end(), {static_cast<double>(n % 1'000'000), cents, static_cast<double>(n) / 1000.0,
                                 std::nextafter(cents + 0.005, 0.0), std::nextafter(cents + 0.005, 1e300),
                                 static_cast<double>(n) * 1e6});
    uint8_t bytes[6];
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
    bytes[0] = static_cast<uint8_t>(0x70 + random() % 0x90);  // from about 2^-16 to 2^127
    values.push_back(DecodeReal48(bytes));
  }
  int mismatches = 0;
  for (double v : values) {
    for (double value : {v, -v}) {
      const std::string text = RoundedByHand(value);
      // Unpadded, and in the reports' widths and the widest short field.
      for (int width : {0, 10, 13, 16}) {
        const size_t fill = text.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - text.size() : 0;
        const std::string expected = std::string(fill, ' ') + text;
        const std::string got(FormatQty(value, width).View());
        if (got != expected && ++mismatches <= 5) {
          ADD_FAILURE() << "value " << value << " width " << width << ": " << got << ", not " << expected;
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// The text written in place is the same as the one returned, also where
// the width is narrower than the text and where it is wider, and nothing is
// written past the room the caller gave.
TEST(FormatQtyTest, WritesInPlaceWhatItReturns) {
  for (double value : {0.0, -0.0, 7.5, -1234.567, 99999999999.995, -9999999999999999.0, 1.5e20, -1.7e38}) {
    for (int width : {0, 10, 13, 24, 25, 60}) {
      char out[128];
      std::memset(out, '#', sizeof out);
      const size_t room = std::max<size_t>(static_cast<size_t>(width), kQtyTextMax);
      const size_t n = FormatQtyTo(value, width, out);
      EXPECT_EQ(std::string_view(out, n), FormatQty(value, width).View()) << value << " " << width;
      EXPECT_EQ(std::string_view(out + room, sizeof out - room), std::string(sizeof out - room, '#'))
          << "wrote past the room for " << value << " in " << width;
    }
  }
}

}  // namespace
}  // namespace stock
