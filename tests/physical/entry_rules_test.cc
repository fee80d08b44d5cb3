// The two rules of the physical report that are plain functions: which
// entries the page-length question takes as a whole number, and which
// items carry an adjustment movement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "physical/item_lines.h"
#include "physical/number_field.h"
#include "stock/stock_record.h"
#include "tools/fixture/stock_writer.h"
#include "tests/support/named_case.h"

namespace {

using fixture::MovementCode;
using fixture::StockItem;
using testing_support::PrintTo;

// One row of the entry table: the text as typed and the value it must give. An empty optional
// stands for refusal, so a refused entry stays distinct from an accepted 0.
struct EntryCase {
  const char* Name;
  std::string Text;
  std::optional<int16_t> Value;  // nothing: a failed entry
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter of
// a failing case. The quotes make blanks visible, as in "50 " or "   ".
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.Name << " \"" << c.Text << "\""; }

class WholeNumberTest : public testing::TestWithParam<EntryCase> {};

TEST_P(WholeNumberTest, TakesDecimalOrDollarHexWithinSixteenBits) {
  // Two optionals are equal only if both are empty or both hold equal values. "-0" must therefore
  // return a held 0, while "-" must return nothing; a parser that answered 0 for bad input would
  // fail the second.
  EXPECT_EQ(physical::ParseWholeNumber(GetParam().Text), GetParam().Value);
}

// Default construction leaves the optional empty.
const std::optional<int16_t> kFails;

// The range is checked on the signed value, so its ends differ: "-$8000" is -32768 and passes,
// while "$8000" is 32768 and fails. The wrap rows would look valid if high bits were dropped:
// 65566 - 65536 = 30, and 4294967297 - 4294967296 = 1. The twenty digits of "ManyLeadingZeros"
// show that the value decides, not the number of digits.
INSTANTIATE_TEST_SUITE_P(
    Entries, WholeNumberTest,
    testing::Values(
        EntryCase{"Decimal", "100", 100}, EntryCase{"Zero", "0", 0}, EntryCase{"MinusZero", "-0", 0},
        EntryCase{"LeadingZeros", "007", 7}, EntryCase{"Plus", "+5", 5}, EntryCase{"Minus", "-12", -12},
        EntryCase{"LeadingBlanks", "   42", 42}, EntryCase{"BlanksBeforeSign", "  -3", -3},
        EntryCase{"HexUpper", "$1E", 30}, EntryCase{"HexLower", "$ff", 255}, EntryCase{"HexMixed", "$aB", 171},
        EntryCase{"NegativeHex", "-$10", -16}, EntryCase{"PlusHex", "+$1e", 30},
        EntryCase{"Largest", "32767", 32767}, EntryCase{"Smallest", "-32768", -32768},
        EntryCase{"LargestHex", "$7FFF", 32767}, EntryCase{"SmallestHex", "-$8000", -32768},
        EntryCase{"ManyLeadingZeros", "00000000000000032767", 32767},
        // failed entries
        EntryCase{"Empty", "", kFails}, EntryCase{"OnlyBlanks", "   ", kFails},
        EntryCase{"Letters", "abc", kFails}, EntryCase{"TrailingBlank", "50 ", kFails},
        EntryCase{"LoneMinus", "-", kFails}, EntryCase{"LonePlus", "+", kFails},
        EntryCase{"LoneDollar", "$", kFails}, EntryCase{"MinusDollar", "-$", kFails},
        EntryCase{"TwoSigns", "+-5", kFails}, EntryCase{"BlankAfterSign", "- 5", kFails},
        EntryCase{"SignAfterDigits", "5-", kFails}, EntryCase{"DigitThenLetter", "12a", kFails},
        EntryCase{"HexWithoutDollar", "1E", kFails}, EntryCase{"CStyleHex", "0x1E", kFails},
        EntryCase{"NotAHexDigit", "$1G", kFails}, EntryCase{"SignAfterDollar", "$-1", kFails},
        EntryCase{"Fraction", "1.5", kFails}, EntryCase{"Exponent", "1e3", kFails},
        // outside -32768..32767: refused, never wrapped into range
        EntryCase{"AboveLargest", "32768", kFails}, EntryCase{"BelowSmallest", "-32769", kFails},
        EntryCase{"HexAboveLargest", "$8000", kFails}, EntryCase{"HexBelowSmallest", "-$8001", kFails},
        EntryCase{"Wraps16BitsToThirty", "65566", kFails}, EntryCase{"Wraps16BitsToZero", "$10000", kFails},
        EntryCase{"Wraps32BitsToOne", "4294967297", kFails},
        EntryCase{"HexWraps32BitsToFive", "$100000005", kFails},
        EntryCase{"Smallest32Bit", "-2147483648", kFails}, EntryCase{"Eleven9s", "99999999999", kFails}),
    testing_support::CaseName());

// --- adjustment movements

struct MovementCase {
  const char* Name;
  // Elements count from 1 to 30. The first of the four bytes is the code's length, the other three
  // are its characters.
  std::map<int, std::string> Movements;  // element -> its four bytes
  bool Adjusted;
};

class AdjustMovementTest : public testing::TestWithParam<MovementCase> {};

// Each case goes through the raw record: the item is written to bytes, decoded, and only then
// examined. A wrong offset in the writer or the decoder can therefore fail this test as well as a
// wrong search.
TEST_P(AdjustMovementTest, LooksForTkiOrTkoInAllThirtyElements) {
  StockItem item{.Code = "A1", .Description = "Item", .Type = "T", .Unit = "EA"};
  item.Movements = GetParam().Movements;
  const fixture::Record bytes = fixture::StockRecord(item);
  const stock::StockRecord record = stock::DecodeStockRecord(bytes.data());
  EXPECT_EQ(physical::HasAdjustMovement(record), GetParam().Adjusted);
}

// "TkiOnlyInLast" catches a search that stops at element 29. Codes match by exact case and by
// length byte, so "\x02Tki" counts as the two letters "Tk". The strings that begin with "\0" need
// their explicit size of 4, as construction from a plain literal would stop at the zero byte and
// give an empty string.
INSTANTIATE_TEST_SUITE_P(
    Items, AdjustMovementTest,
    testing::Values(
        MovementCase{"NoMovements", {}, false},
        MovementCase{"TkiFirst", {{1, MovementCode("Tki")}}, true},
        MovementCase{"TkoFirst", {{1, MovementCode("Tko")}}, true},
        MovementCase{"TkiOnlyInLast", {{29, MovementCode("Tkx")}, {30, MovementCode("Tki")}}, true},
        MovementCase{"ThreeTko", {{2, MovementCode("Tko")}, {9, MovementCode("Tko")}, {17, MovementCode("Tko")}},
                     true},
        MovementCase{"OtherCodes", {{1, MovementCode("Rcv")}, {2, MovementCode("Dst")}}, false},
        MovementCase{"LowerCase", {{1, MovementCode("tki")}, {2, MovementCode("tko")}}, false},
        MovementCase{"UpperCase", {{1, MovementCode("TKI")}, {2, MovementCode("TKO")}}, false},
        MovementCase{"Shorter", {{1, MovementCode("Tk")}, {2, MovementCode("T")}}, false},
        // the characters are there, the length byte says otherwise
        MovementCase{"LengthZero", {{1, std::string("\0Tki", 4)}, {30, std::string("\0Tko", 4)}}, false},
        MovementCase{"LengthTwo", {{5, std::string("\x02Tki", 4)}}, false},
        MovementCase{"AmongOthers", {{3, MovementCode("Rcv")}, {4, MovementCode("Tko")}, {5, MovementCode("")}},
                     true}),
    testing_support::CaseName());

// Both neighbours are planted in one record, so a search that starts one element early or ends one
// late finds a code and fails the test.
TEST(AdjustMovement, CodesJustOutsideTheThirtyElementsDoNotCount) {
  // The four bytes before element 1 and after element 30 hold "Tki" and
  // "Tko" as if they were elements 0 and 31.
  fixture::Record bytes = fixture::StockRecord({.Code = "A1", .Type = "T"});
  const std::string before = MovementCode("Tki"), after = MovementCode("Tko");
  // The copy overwrites four bytes in place and leaves the record's size unchanged. It must come
  // before decoding, which reads these bytes.
  std::copy(before.begin(), before.end(), bytes.begin() + fixture::MovementCodeOffset(0));
  // With thirty elements this is the offset of element 31, the first one past the end.
  std::copy(after.begin(), after.end(), bytes.begin() + fixture::MovementCodeOffset(fixture::kMovementCodeCount + 1));
  EXPECT_FALSE(physical::HasAdjustMovement(stock::DecodeStockRecord(bytes.data())));
}

}  // namespace
