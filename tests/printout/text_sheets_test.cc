// The text form of sheets built by hand: one column per character whatever
// its pitch, gaps as blanks, struck-over cells keeping the first character.
#include "printout/text_sheets.h"

#include "tests/printout/collected_sheets.h"
#include "tests/support/named_case.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using printout::RunStyle;
using printout::Sheet;
using printout_test::RenderText;
using printout_test::RunSpec;
using printout_test::SheetOf;
using testing_support::PrintTo;

// The advances differ so that a column can't be found by dividing a position by one pitch. In
// MixedPitches the run EF starts at 2 * 216 + 2 * 108 = 648, which is six kPica steps, yet it
// belongs in column 4, after the four characters before it.
constexpr int kPica = 108;
constexpr int kCondensed = 63;
constexpr int kWide = 216;

// The advance is per character, so a run ends at x plus its length times the advance: AB at 0 in
// kWide ends at 432, where CD begins without a gap.
RunSpec Placed(int x, int advance, std::u32string text) {
  return RunSpec{x, RunStyle{advance}, std::move(text)};
}

struct TextCase {
  const char* Name;
  std::vector<RunSpec> Runs;  // on one line
  std::string Text;           // without the line end
};

class LineTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(LineTextTest, LaysCharactersOnColumns) {
  const Sheet sheet = SheetOf({{0, GetParam().Runs}});
  EXPECT_EQ(printout::LineText(sheet, sheet.Lines().front()), GetParam().Text);
}

// In GapBetweenRuns the A ends at 108 and the B starts at 540, so the 432 between them make four
// blanks. The struck-over pair differs only in what lies at 108 first: a B survives the later
// underscore, a blank gives way to the later B.
INSTANTIATE_TEST_SUITE_P(
    Lines, LineTextTest,
    testing::Values(
        TextCase{"OneRun", {Placed(0, kPica, U"Total")}, "Total"},
        TextCase{"IndentedRun", {Placed(3 * kPica, kPica, U"A")}, "   A"},
        TextCase{"GapBetweenRuns", {Placed(0, kPica, U"A"), Placed(5 * kPica, kPica, U"B")}, "A    B"},
        TextCase{"CondensedGap",
                 {Placed(0, kCondensed, U"A"), Placed(10 * kCondensed, kCondensed, U"B")},
                 "A         B"},
        TextCase{"MixedPitches",
                 {Placed(0, kWide, U"AB"), Placed(2 * kWide, kPica, U"CD"),
                  Placed(2 * kWide + 2 * kPica, kCondensed, U"EF")},
                 "ABCDEF"},
        TextCase{"PrintedOutOfOrder", {Placed(2 * kPica, kPica, U"C"), Placed(0, kPica, U"AB")}, "ABC"},
        TextCase{"StruckOverKeepsTheFirst", {Placed(0, kPica, U"ABC"), Placed(kPica, kPica, U"_")}, "ABC"},
        TextCase{"StruckOverFillsABlank",
                 {Placed(0, kPica, U"A C"), Placed(kPica, kPica, U"B")},
                 "ABC"},
        TextCase{"TrailingBlanksStay", {Placed(0, kPica, U"A  ")}, "A  "},
        TextCase{"CodePage437Glyphs", {Placed(0, kPica, U"╔═╗ ½")}, "╔═╗ ½"}),
    testing_support::CaseName());

// A line without runs still gives its line end. The form feed and its line end stand between
// sheets, not after the last, so the empty middle sheet shows as two breaks in a row.
TEST(RenderTextTest, EmptyLinesAndSheetBreaks) {
  const std::vector<Sheet> sheets = {
      SheetOf({{0, {Placed(0, kPica, U"A")}}, {180, {}}, {360, {Placed(0, kPica, U"B")}}}), Sheet{},
      SheetOf({{0, {Placed(0, kPica, U"C")}}})};
  EXPECT_EQ(RenderText(sheets), "A\n\nB\n\f\n\f\nC\n");
}

}  // namespace
