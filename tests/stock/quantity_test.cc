// Quantities: the six Real48 bytes of a stock record decoded to a number,
// and that number printed with two decimals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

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

}  // namespace
}  // namespace stock
