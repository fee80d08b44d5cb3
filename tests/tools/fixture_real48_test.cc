/*
 * Checks the conversion between double and a six-byte real in both directions. The expected bytes
 * show the layout: byte 0 is the exponent with 0x81 for 2^0, then comes a 39-bit fraction, low
 * byte first, with the sign in the top bit of byte 5. Exact values and random patterns must
 * survive a round trip, while other values must round, collapse to zero or be refused.
 */
#include "tools/fixture/fixture_real48.h"
#include "tests/support/named_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>

namespace fixture {
namespace {

using testing_support::PrintTo;

struct ExactCase {
  double Value;
  Real48 Bytes;
};

void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.Value; }

class Real48ExactTest : public testing::TestWithParam<ExactCase> {};

TEST_P(Real48ExactTest, EncodesAndDecodesExactly) {
  EXPECT_EQ(EncodeReal48(GetParam().Value), GetParam().Bytes);
  EXPECT_EQ(DecodeReal48(GetParam().Bytes), GetParam().Value);
}

// 100 is 1.5625 x 2^6, so the exponent byte is 0x81 + 6 = 0x87. The fraction 0.5625 is 72/128,
// which puts 0x48 in the last byte. 12.5 has the same fraction and only a smaller exponent.
INSTANTIATE_TEST_SUITE_P(
    Values, Real48ExactTest,
    testing::Values(ExactCase{1.0, {0x81, 0, 0, 0, 0, 0}},
                    ExactCase{-1.0, {0x81, 0, 0, 0, 0, 0x80}},
                    ExactCase{0.5, {0x80, 0, 0, 0, 0, 0}},
                    ExactCase{100.0, {0x87, 0, 0, 0, 0, 0x48}},
                    ExactCase{12.5, {0x84, 0, 0, 0, 0, 0x48}},
                    ExactCase{0.0, {0, 0, 0, 0, 0, 0}},
                    // the lowest mantissa bit, then every mantissa bit
                    ExactCase{1.0 + std::ldexp(1.0, -39), {0x81, 0x01, 0, 0, 0, 0}},
                    ExactCase{-(2.0 - std::ldexp(1.0, -39)), {0x81, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                    // the smallest and the largest magnitude
                    ExactCase{std::ldexp(1.0, -128), {0x01, 0, 0, 0, 0, 0}},
                    ExactCase{std::ldexp(2.0 - std::ldexp(1.0, -39), 126),
                              {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}}));

TEST(Real48Test, EveryNonZeroBitPatternSurvivesDecodeThenEncode) {
  // The fixed seed gives the same patterns on every run, so a reported pattern number can be
  // reproduced.
  std::mt19937_64 bits(48);
  for (int i = 0; i < 10000; ++i) {
    Real48 bytes;
    const uint64_t word = bits();
    for (int b = 0; b < 6; ++b) bytes[b] = static_cast<uint8_t>(word >> (8 * b));
    // Exponent 0 means zero whatever the other bits are, so such a pattern could not come back
    // unchanged.
    if (bytes[0] == 0) bytes[0] = 1;
    ASSERT_EQ(EncodeReal48(DecodeReal48(bytes)), bytes) << "pattern " << i;
  }
}

struct RoundingCase {
  const char* Name;
  double Value;
  Real48 Nearest;
};

class Real48RoundingTest : public testing::TestWithParam<RoundingCase> {};

TEST_P(Real48RoundingTest, RoundsToNearestTiesToEven) {
  EXPECT_EQ(EncodeReal48(GetParam().Value), GetParam().Nearest);
}

const double kHalfStep = std::ldexp(1.0, -40);  // half the mantissa step at 1.0

// A tie goes to the even fraction: half a step above 1.0 falls to 0, one and a half steps rise to
// 2. A quarter step below 2.0 rounds up and carries into the exponent, 0x82. 2^-129 is half the
// smallest magnitude and goes to zero, while three quarters of it rounds up.
INSTANTIATE_TEST_SUITE_P(
    Values, Real48RoundingTest,
    testing::Values(
        RoundingCase{"TieDownToEven", 1.0 + kHalfStep, {0x81, 0, 0, 0, 0, 0}},
        RoundingCase{"TieUpToEven", 1.0 + 3 * kHalfStep, {0x81, 0x02, 0, 0, 0, 0}},
        RoundingCase{"AboveTie", 1.0 + kHalfStep * 1.25, {0x81, 0x01, 0, 0, 0, 0}},
        RoundingCase{"NegativeAboveTie", -(1.0 + kHalfStep * 1.25), {0x81, 0x01, 0, 0, 0, 0x80}},
        RoundingCase{"CarryIntoExponent", 2.0 - kHalfStep / 2, {0x82, 0, 0, 0, 0, 0}},
        RoundingCase{"DecimalTenth", 0.1, {0x7D, 0xCD, 0xCC, 0xCC, 0xCC, 0x4C}},
        RoundingCase{"BelowSmallestToZero", std::ldexp(1.0, -129), {0, 0, 0, 0, 0, 0}},
        RoundingCase{"NearSmallestUp", std::ldexp(1.5, -129), {0x01, 0, 0, 0, 0, 0}},
        RoundingCase{"NegativeZeroToZero", -0.0, {0, 0, 0, 0, 0, 0}}),
    testing_support::CaseName());

TEST(Real48Test, ZeroExponentIsZeroWhateverElseIsSet) {
  EXPECT_EQ(kReal48NegativeZero, Real48FromFields(0, 0, true));
  EXPECT_EQ(kReal48NegativeZero, (Real48{0, 0, 0, 0, 0, 0x80}));
  const double negativeZero = DecodeReal48(kReal48NegativeZero);
  EXPECT_EQ(negativeZero, 0.0);
  // -0.0 compares equal to 0.0, so only signbit shows that decoding kept the sign.
  EXPECT_TRUE(std::signbit(negativeZero));

  const Real48 junk = Real48FromFields(0, 0x7F'FFFF'FFFF, false);
  EXPECT_EQ(junk, (Real48{0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
  EXPECT_EQ(DecodeReal48(junk), 0.0);
  EXPECT_FALSE(std::signbit(DecodeReal48(junk)));
}

// The last value lies a quarter step below 2^127. It is under the limit itself, but rounding would
// carry it to an exponent that does not fit in the byte.
TEST(Real48Test, RefusesWhatItCannotHold) {
  for (double value : {std::numeric_limits<double>::quiet_NaN(),
                       std::numeric_limits<double>::infinity(), -std::ldexp(1.0, 127),
                       std::ldexp(2.0 - std::ldexp(1.0, -41), 126)}) {
    EXPECT_THROW(EncodeReal48(value), std::out_of_range) << value;
  }
}

}  // namespace
}  // namespace fixture
