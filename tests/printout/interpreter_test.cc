// Printer streams and where their characters land: positions in 1/1080 inch
// (a pica cell is 108 wide, condensed 63, double width 216; a 1/6 inch line
// is 180 high, 8/72 inch 120), styles, sheets and the text form.
#include "printout/interpreter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "printout/paper.h"
#include "tests/printout/collected_sheets.h"
#include "tests/printout/layout.h"

namespace {

using namespace std::string_literals;
using Document = printout_test::Printout;
using printout::FanfoldPaper;
using printout::PaperNamed;
using printout::PrintHead;
using printout_test::Interpret;
using printout_test::Layout;
using printout_test::RenderText;
using printout_test::Warnings;
using testing::ElementsAreArray;
using testing::IsEmpty;
using testing_support::PrintTo;

// One printer stream with the two results expected of it: where its runs land on paper, and the
// text form. Both come from the same interpreted sheets, so a case shows whether a fault lies in
// the placing or only in the rendering.
struct LayoutCase {
  // Becomes part of the test's name, so it has to be unique within the suite and made of
  // characters gtest accepts there.
  const char* Name;
  // A std::string, not a char pointer, because many streams carry NUL bytes as arguments. The
  // literals need the s suffix for the same reason: without it the string would end at the first
  // \x00.
  std::string Stream;
  std::vector<std::string> Layout;
  // Here overprinted runs are merged into one line: a later character fills a blank but does not
  // replace one already there, so "A C", " B" and "   D" give "ABCD", and underscores over ABC
  // leave ABC. Between sheets stands "\f\n", with none after the last.
  std::string Text;
};

// Holds no state; each case builds its own interpreter through Interpret.
class InterpreterLayoutTest : public testing::TestWithParam<LayoutCase> {};

// The list of skipped codes must be empty too, so a case belongs here only if the interpreter acts
// on every code in its stream. Streams with codes it steps over go to SkippedCodeTest.
TEST_P(InterpreterLayoutTest, PlacesEveryCharacter) {
  const Document document = Interpret(GetParam().Stream, FanfoldPaper());
  // Compares order and number as well as content, so an extra run or one split in two fails the
  // case.
  EXPECT_THAT(Layout(document), ElementsAreArray(GetParam().Layout));
  EXPECT_EQ(RenderText(document), GetParam().Text);
  EXPECT_THAT(document.Skipped, IsEmpty());
}

// Literals are split after a hex escape because the escape takes in every hex digit that follows:
// "\x1b" "A" is ESC and A, while "\x1bA" would be one oversized character. In OtherLineSpacings
// ESC 0 feeds 135, ESC 1 105, ESC 2 180, ESC 3 with 12 feeds 12 * 5 = 60 and ESC + with 30 feeds
// 90, giving 135, 240, 420, 480 and 570. A line is 80 * 108 = 8640 wide; 137 condensed cells take
// 8631, and a 138th would need 8694.
INSTANTIATE_TEST_SUITE_P(
    Codes, InterpreterLayoutTest,
    testing::Values(
        LayoutCase{"PlainLine", "Hello\r\n"s, {"s1 y0 x0 w108 \"Hello\""}, "Hello\n"},
        LayoutCase{"CondensedBySiCancelledByDc2",
                   "\x0f" "AB" "\x12" "C"s,
                   {"s1 y0 x0 w63 \"AB\"", "s1 y0 x126 w108 \"C\""},
                   "ABC\n"},
        LayoutCase{"CondensedByEscSi", "\x1b\x0f" "AB\r\n"s, {"s1 y0 x0 w63 \"AB\""}, "AB\n"},
        LayoutCase{"DoubleWidthByteArgument",
                   "\x1bW\x01" "AB" "\x1bW\x00" "C"s,
                   {"s1 y0 x0 w216 \"AB\"", "s1 y0 x432 w108 \"C\""},
                   "ABC\n"},
        LayoutCase{"DoubleWidthDigitArgument",
                   "\x1bW1AB\x1bW0C"s,
                   {"s1 y0 x0 w216 \"AB\"", "s1 y0 x432 w108 \"C\""},
                   "ABC\n"},
        LayoutCase{"CondensedDoubleWidth", "\x0f\x1bW\x01" "AB"s, {"s1 y0 x0 w126 \"AB\""}, "AB\n"},
        LayoutCase{"LineSpacingEscA",
                   "A\r\n\x1b" "A\x08" "B\r\nC"s,
                   {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y300 x0 w108 \"C\""},
                   "A\nB\nC\n"},
        LayoutCase{"OtherLineSpacings",
                   "\x1b" "0A\n\x1b" "1B\n\x1b" "2C\n\x1b" "3\x0c" "D\n\x1b+\x1e" "E\nF"s,
                   {"s1 y0 x0 w108 \"A\"", "s1 y135 x0 w108 \"B\"", "s1 y240 x0 w108 \"C\"",
                    "s1 y420 x0 w108 \"D\"", "s1 y480 x0 w108 \"E\"", "s1 y570 x0 w108 \"F\""},
                   "A\nB\nC\nD\nE\nF\n"},
        LayoutCase{"LineFeedReturnsToTheLeftMargin",
                   "AB\nC\n"s,
                   {"s1 y0 x0 w108 \"AB\"", "s1 y180 x0 w108 \"C\""},
                   "AB\nC\n"},
        LayoutCase{"CarriageReturnCrLfAndCrCrLf",
                   "A\r\nB\r\r\nC"s,
                   {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y360 x0 w108 \"C\""},
                   "A\nB\nC\n"},
        LayoutCase{"CarriageReturnOverprints",
                   "ABC\r___\r\n"s,
                   {"s1 y0 x0 w108 \"ABC\"", "s1 y0 x0 w108 \"___\""},
                   "ABC\n"},
        LayoutCase{"OverprintFillsBlanks",
                   "A C\r B\r   D"s,
                   {"s1 y0 x0 w108 \"A C\"", "s1 y0 x0 w108 \" B\"", "s1 y0 x0 w108 \"   D\""},
                   "ABCD\n"},
        LayoutCase{"BackspaceStrikesOver",
                   "A\x08_B"s,
                   {"s1 y0 x0 w108 \"A\"", "s1 y0 x0 w108 \"_B\""},
                   "AB\n"},
        LayoutCase{"BackspaceStopsAtTheLeftMargin",
                   "A\x08\x08\x08" "B"s,
                   {"s1 y0 x0 w108 \"A\"", "s1 y0 x0 w108 \"B\""},
                   "A\n"},
        LayoutCase{"BackspaceByADoubleWidthCell",
                   "\x0e" "AB\x08" "C"s,
                   {"s1 y0 x0 w216 \"AB\"", "s1 y0 x216 w216 \"C\""},
                   "AB\n"},
        LayoutCase{"FormFeedStartsASheet",
                   "A\r\n\x0c" "B\r\n"s,
                   {"s1 y0 x0 w108 \"A\"", "s2 y0 x0 w108 \"B\""},
                   "A\n\f\nB\n"},
        LayoutCase{"FormFeedWithinALineReturnsTheCarriage",
                   "AB\x0c" "C"s,
                   {"s1 y0 x0 w108 \"AB\"", "s2 y0 x0 w108 \"C\""},
                   "AB\n\f\nC\n"},
        LayoutCase{"FormFeedAtTheEndAddsNoSheet", "A\r\n\x0c"s, {"s1 y0 x0 w108 \"A\""}, "A\n"},
        LayoutCase{"TwoFormFeedsLeaveABlankSheet",
                   "A\x0c\x0c" "B"s,
                   {"s1 y0 x0 w108 \"A\"", "s3 y0 x0 w108 \"B\""},
                   "A\n\f\n\f\nB\n"},
        LayoutCase{"BlankLinesBeforeText",
                   "\r\n\r\nA"s,
                   {"s1 y360 x0 w108 \"A\""},
                   "\n\nA\n"},
        LayoutCase{"ResetRestoresPicaAndOneSixthInch",
                   "\x1b" "E" "\x0f" "\x1b" "A" "\x08" "A\r\n" "\x1b" "@B\r\nC"s,
                   {"s1 y0 x0 w63 B \"A\"", "s1 y120 x0 w108 \"B\"", "s1 y300 x0 w108 \"C\""},
                   "A\nB\nC\n"},
        LayoutCase{"ShiftOutUntilDc4",
                   "\x0e" "AB" "\x14" "C"s,
                   {"s1 y0 x0 w216 \"AB\"", "s1 y0 x432 w108 \"C\""},
                   "ABC\n"},
        LayoutCase{"ShiftOutEndsWithTheLine",
                   "\x0e" "A\r\nB"s,
                   {"s1 y0 x0 w216 \"A\"", "s1 y180 x0 w108 \"B\""},
                   "A\nB\n"},
        LayoutCase{"ShiftOutOutlastsCarriageReturn",
                   "\x0e" "A\rB"s,
                   {"s1 y0 x0 w216 \"A\"", "s1 y0 x0 w216 \"B\""},
                   "A\n"},
        LayoutCase{"EscShiftOut", "\x1b\x0e" "A"s, {"s1 y0 x0 w216 \"A\""}, "A\n"},
        LayoutCase{"EmphasizedIsBold",
                   "\x1b" "E" "A" "\x1b" "F" "B"s,
                   {"s1 y0 x0 w108 B \"A\"", "s1 y0 x108 w108 \"B\""},
                   "AB\n"},
        LayoutCase{"DoubleStrikeIsBold",
                   "\x1b" "G" "A" "\x1b" "H" "B"s,
                   {"s1 y0 x0 w108 B \"A\"", "s1 y0 x108 w108 \"B\""},
                   "AB\n"},
        LayoutCase{"UnderlineByteAndDigit",
                   "\x1b-\x01" "A " "\x1b-\x00" "B" "\x1b-1C\x1b-0D"s,
                   {"s1 y0 x0 w108 U \"A \"", "s1 y0 x216 w108 \"B\"", "s1 y0 x324 w108 U \"C\"",
                    "s1 y0 x432 w108 \"D\""},
                   "A BCD\n"},
        LayoutCase{"Italic",
                   "\x1b" "4" "A" "\x1b" "5" "B"s,
                   {"s1 y0 x0 w108 I \"A\"", "s1 y0 x108 w108 \"B\""},
                   "AB\n"},
        LayoutCase{"MasterSelect",
                   "\x1b!\x24" "A" "\x1b!\x89" "B" "\x1b!\x00" "C"s,
                   {"s1 y0 x0 w126 \"A\"", "s1 y0 x126 w90 B U \"B\"", "s1 y0 x216 w108 \"C\""},
                   "ABC\n"},
        LayoutCase{"ElitePicaAndFifteen",
                   "\x1bM" "A" "\x1bg" "B" "\x1bP" "C" "\x1bM\x0f" "D"s,
                   {"s1 y0 x0 w90 \"A\"", "s1 y0 x90 w72 \"B\"", "s1 y0 x162 w108 \"C\"",
                    "s1 y0 x270 w54 \"D\""},
                   "ABCD\n"},
        LayoutCase{"EightyPicaColumnsThenTheNextLine",
                   std::string(81, 'X'),
                   {"s1 y0 x0 w108 \"" + std::string(80, 'X') + "\"", "s1 y180 x0 w108 \"X\""},
                   std::string(80, 'X') + "\nX\n"},
        LayoutCase{"OneHundredThirtySevenCondensedColumns",
                   "\x0f" + std::string(138, 'X'),
                   {"s1 y0 x0 w63 \"" + std::string(137, 'X') + "\"", "s1 y180 x0 w63 \"X\""},
                   std::string(137, 'X') + "\nX\n"},
        LayoutCase{"TabEveryEightColumns",
                   "\tA\tB"s,
                   {"s1 y0 x864 w108 \"A\"", "s1 y0 x1728 w108 \"B\""},
                   "        A       B\n"},
        LayoutCase{"TabsSetByEscD",
                   "\x1b" "D" "\x04" "\x0a" "\x00" "\tA\tB\tC"s,
                   {"s1 y0 x432 w108 \"A\"", "s1 y0 x1080 w108 \"BC\""},
                   "    A     BC\n"},
        LayoutCase{"VerticalTabFeedsALine",
                   "A\x0b" "B"s,
                   {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\""},
                   "A\nB\n"},
        LayoutCase{"EscJFeedsWithoutCarriageReturn",
                   "AB\x1bJ\x24" "C"s,
                   {"s1 y0 x0 w108 \"AB\"", "s1 y180 x216 w108 \"C\""},
                   "AB\n  C\n"},
        LayoutCase{"CodePage437",
                   "\xc9\xcd\xbb \xab \x80\x81\xe1"s,
                   {"s1 y0 x0 w108 \"╔═╗ ½ Çüß\""},
                   "╔═╗ ½ Çüß\n"}),
    testing_support::CaseName());

// Lines of text, each "L" and CR LF, after `prefix`, until the paper runs out.
struct SheetCase {
  const char* Name;
  // Looked up with PaperNamed; an unknown name stops the test before the paper is used.
  const char* Paper;
  // Sent once ahead of the "L" lines, to set the line spacing or to print lines of its own.
  std::string Prefix;
  // Counts the "L" lines only, not lines that Prefix prints.
  int Lines;
  // At least 1, since the test looks at the last sheet.
  int Sheets;
  // Counts whatever lines the sheet has, those of Prefix included: six "H" lines and 90 "L" lines
  // on one sheet make 96.
  int LinesOnLastSheet;
  int TopMargin = 0;  // units
};

// The plain TESTs below use the same suite name without this fixture. They don't collide, as the
// parameterized cases run under the prefix "Papers/".
class SheetOverflowTest : public testing::TestWithParam<SheetCase> {};

// The counts of sheets and lines pin down where the break falls; the loop then checks that each
// sheet begins at the margin and that no line went missing at a break.
TEST_P(SheetOverflowTest, GoesOnToTheNextSheet) {
  const auto& c = GetParam();
  auto paper = PaperNamed(c.Paper);
  ASSERT_TRUE(paper);
  // Has to be set before Interpret, which hands the paper to the interpreter.
  paper->TopMargin = c.TopMargin;
  std::string stream = c.Prefix;
  // Each line ends itself, so after the last one the paper has already moved on. When the lines
  // fill a sheet exactly, as 66 do on fanfold, the paper stands at the next sheet's top and that
  // untouched sheet must not be counted.
  for (int i = 0; i < c.Lines; ++i) stream += "L\r\n";
  const Document document = Interpret(stream, *paper);
  // Stops the test on a mismatch, so that back() below is not called on an empty list.
  ASSERT_EQ(static_cast<int>(document.Sheets.size()), c.Sheets);
  EXPECT_EQ(static_cast<int>(document.Sheets.back().Lines().size()), c.LinesOnLastSheet);
  int printed = 0;  // the lines of "L"
  for (const auto& sheet : document.Sheets) {
    // Every sheet starts at its top margin, and nothing is printed past its end.
    ASSERT_FALSE(sheet.Lines().empty());
    EXPECT_EQ(sheet.Lines().front().Y, c.TopMargin);
    for (const auto& line : sheet.Lines()) {
      EXPECT_LE(line.Y + 120, paper->Height);
      // The whole run has to be "L", which leaves out the "H" lines of a prefix.
      for (const auto& run : sheet.Runs(line)) printed += sheet.Text(run) == U"L" ? 1 : 0;
    }
  }
  // A line dropped or printed twice at a sheet break shows up here even if the sheet count is
  // right.
  EXPECT_EQ(printed, c.Lines);
}

// Six lines at the default 1/6 inch take 6 * 180 = 1080 units, then ESC A 8 sets 120 for what
// follows. That leaves 10800 of fanfold's 11880, room for exactly 90 more lines, so the 91st
// starts sheet two.
const std::string kPhysicalStart = "\x1b\x0f" "H\r\nH\r\nH\r\nH\r\nH\r\nH\r\n\x1b\x0f\x1b" "A\x08"s;

// A sheet holds as many whole lines as fit between margin and end. At ESC A 10 a line is 150 high:
// 79 end at 11850, and the 80th would end at 12000, so it moves on. Under a margin of 540, 63
// lines end at 540 + 63 * 180 = 11880, while 94 lines of 120 end at 11820 and a 95th would not
// fit. The 126 lines under an inch split into 60, 60 and 6. The A4 cases need a height from 12600
// up to, but not including, 12780.
INSTANTIATE_TEST_SUITE_P(
    Papers, SheetOverflowTest,
    testing::Values(
        SheetCase{"SixtySixSixthsFillFanfold", "fanfold", "", 66, 1, 66},
        SheetCase{"TheSixtySeventhLineStartsSheetTwo", "fanfold", "", 67, 2, 1},
        SheetCase{"LetterHoldsSixtySix", "letter", "", 67, 2, 1},
        SheetCase{"A4HoldsSeventy", "a4", "", 70, 1, 70},
        SheetCase{"A4SeventyFirstLine", "a4", "", 71, 2, 1},
        SheetCase{"NinetyNineEighths", "fanfold", "\x1b" "A\x08"s, 99, 1, 99},
        SheetCase{"TheHundredthEighth", "fanfold", "\x1b" "A\x08"s, 100, 2, 1},
        // A line that would cross the sheet's end goes to the next one whole.
        SheetCase{"TenSeventySecondsEightyLines", "fanfold", "\x1b" "A\x0a"s, 80, 2, 1},
        SheetCase{"SixtySeventySecondsThenEighths", "fanfold", kPhysicalStart, 90, 1, 96},
        SheetCase{"OneMoreEighthOverflows", "fanfold", kPhysicalStart, 91, 2, 1},
        // A top margin takes its height from every sheet: 10 inch are left
        // of fanfold under a 1 inch margin, 10.5 inch under half an inch.
        SheetCase{"SixtySixthsUnderAnInch", "fanfold", "", 60, 1, 60, 1080},
        SheetCase{"TheSixtyFirstUnderAnInch", "fanfold", "", 61, 2, 1, 1080},
        SheetCase{"SixtyThreeUnderHalfAnInch", "fanfold", "", 63, 1, 63, 540},
        SheetCase{"TheSixtyFourthUnderHalfAnInch", "fanfold", "", 64, 2, 1, 540},
        SheetCase{"OneHundredTwentySixSpreadUnderAnInch", "fanfold", "", 126, 3, 6, 1080},
        SheetCase{"NinetyFourEighthsUnderHalfAnInch", "fanfold", "\x1b" "A\x08"s, 94, 1, 94, 540},
        SheetCase{"TheNinetyFifthEighthUnderHalfAnInch", "fanfold", "\x1b" "A\x08"s, 95, 2, 1, 540},
        SheetCase{"A4SixtySevenUnderHalfAnInch", "a4", "", 67, 1, 67, 540},
        SheetCase{"A4SixtyEighthUnderHalfAnInch", "a4", "", 68, 2, 1, 540}),
    testing_support::CaseName());

// Of the 70 line feeds, 60 use up sheet one (1080 + 60 * 180 = 11880). The other ten count from
// the second sheet's margin, not its edge, so X lands at 1080 + 10 * 180 = 2880.
TEST(SheetOverflowTest, FeedingPastTheEndGoesOnBelowTheNextSheetsMargin) {
  auto paper = FanfoldPaper();
  paper.TopMargin = 1080;
  const Document document = Interpret(std::string(70, '\n') + "X", paper);
  ASSERT_EQ(document.Sheets.size(), 2u);
  // A line feed with nothing printed still records a line, so the blank lines survive into the
  // text form.
  EXPECT_EQ(document.Sheets[0].Lines().size(), 60u);
  EXPECT_EQ(document.Sheets[0].Lines().front().Y, 1080);
  EXPECT_EQ(document.Sheets[0].Lines().back().Y, 1080 + 59 * 180);
  // The layout lists runs only, so the 60 blank lines leave no entry.
  EXPECT_THAT(Layout(document), ElementsAreArray({"s2 y2880 x0 w108 \"X\""}));
  // The margin adds no blank lines to the text: ten newlines come before X on sheet two, the ten
  // that were fed there.
  EXPECT_EQ(RenderText(document), std::string(60, '\n') + "\f\n" + std::string(10, '\n') + "X\n");
}

TEST(SheetOverflowTest, TopMarginOnEverySheetWhateverEndedTheLast) {
  auto paper = FanfoldPaper();
  paper.TopMargin = 270;  // a quarter inch
  // Sheet 1 ends by a form feed; sheet 2 when its 65th line would cross
  // the end; sheet 3 when it is fed past its
  // end, so that the form feed that follows finds sheet 4 at its top and
  // feeds it out blank.
  static_assert(270 + 64 * 180 + 180 > 11880);
  // B's line is ended by the form feed alone, without a line feed.
  std::string stream = "A\r\nB\x0c";
  for (int i = 0; i < 64; ++i) stream += "L\r\n";
  // C's own line feed and the 64 after it make 65. The first 64 bring sheet 3 to 270 + 64 * 180 =
  // 11790, and the next would reach 11970, beyond the end, so the paper stops at sheet 4's margin.
  stream += "C\r\n" + std::string(64, '\n') + "\x0c" "D";
  const Document document = Interpret(stream, paper);
  ASSERT_EQ(document.Sheets.size(), 5u);
  std::vector<int> firstLines;
  for (const auto& sheet : document.Sheets) {
    // -1 stands for a blank sheet, whose empty line list has no front(); no real line has a
    // negative Y.
    firstLines.push_back(sheet.Lines().empty() ? -1 : sheet.Lines().front().Y);
  }
  EXPECT_THAT(firstLines, ElementsAreArray({270, 270, 270, -1, 270}));
  const auto layout = Layout(document);
  EXPECT_EQ(layout[0], "s1 y270 x0 w108 \"A\"");
  EXPECT_EQ(layout[1], "s1 y450 x0 w108 \"B\"");
  EXPECT_EQ(layout[2], "s2 y270 x0 w108 \"L\"");
  // Entries 0 and 1 are A and B, and 2 to 65 the 64 lines of "L", so C is entry 66.
  EXPECT_EQ(layout[66], "s3 y270 x0 w108 \"C\"");
  EXPECT_EQ(layout.back(), "s5 y270 x0 w108 \"D\"");
}

// Without a margin 66 feeds fill sheet one and the remaining four carry over, so X stands on the
// fifth line of sheet two.
TEST(SheetOverflowTest, BlankLinesCarryOnToTheNextSheet) {
  const Document document = Interpret(std::string(70, '\n') + "X", FanfoldPaper());
  ASSERT_EQ(document.Sheets.size(), 2u);
  EXPECT_EQ(document.Sheets[0].Lines().size(), 66u);
  EXPECT_EQ(RenderText(document), std::string(66, '\n') + "\f\n" + "\n\n\n\nX\n");
}

TEST(SheetOverflowTest, FormFeedAtTheTopOfANewSheetFeedsItBlank) {
  // After 66 lines the paper stands at the next sheet's top; a form feed
  // there moves on a whole sheet, as on the printer.
  std::string stream;
  for (int i = 0; i < 66; ++i) stream += "L\r\n";
  const Document document = Interpret(stream + "\x0c" "X", FanfoldPaper());
  // The full sheet, the one fed out blank, and the one with X.
  ASSERT_EQ(document.Sheets.size(), 3u);
  EXPECT_TRUE(document.Sheets[1].Lines().empty());
  EXPECT_EQ(Layout(document).back(), "s3 y0 x0 w108 \"X\"");
}

// Even when nothing was printed there is one sheet to show. A lone form feed doesn't make it two,
// because the sheet it moves to is never printed on.
TEST(SheetOverflowTest, NothingPrintedGivesOneBlankSheet) {
  const std::pair<std::string, std::string> cases[] = {
      {""s, ""}, {"\r\n\r\n"s, "\n\n"}, {"\x1b@"s, ""}, {"\x0c"s, ""}};
  for (const auto& [stream, text] : cases) {
    const Document document = Interpret(stream, FanfoldPaper());
    // The streams are mostly control bytes, so a failure prints the length instead, which differs
    // for each case: 0, 4, 2 and 1.
    EXPECT_EQ(document.Sheets.size(), 1u) << stream.size();
    EXPECT_EQ(RenderText(document), text) << stream.size();
  }
}

// 66 feeds push sheet one out and 34 go into sheet two, which is dropped at the end because
// nothing was printed on it. In BlankLinesCarryOnToTheNextSheet the X is what keeps the second
// sheet.
TEST(SheetOverflowTest, AFedSheetStaysButNotAnUnprintedLastOne) {
  // The first sheet went through the printer, the second is still in it.
  const Document document = Interpret(std::string(100, '\n'), FanfoldPaper());
  ASSERT_EQ(document.Sheets.size(), 1u);
  EXPECT_EQ(document.Sheets[0].Lines().size(), 66u);
}

// The vertical commands whose step belongs to the head: ESC A n is n/72 inch
// (15 units) on 9 pins and n/60 (18 units) on 24; ESC 3 n and ESC J n are
// n/216 (5 units) and n/180 (6 units). The rest are the same on both.
struct HeadCase {
  const char* Name;
  std::string Stream;
  // Also what is expected when the caller names no head.
  std::vector<std::string> Nine;
  std::vector<std::string> TwentyFour;
};

class PrintHeadTest : public testing::TestWithParam<HeadCase> {};

// Runs the stream three times. The first leaves the head out and so holds Interpret to its
// nine-pin default, on which the other suites rely.
TEST_P(PrintHeadTest, VerticalStepsOfTheHead) {
  const auto& c = GetParam();
  EXPECT_THAT(Layout(Interpret(c.Stream, FanfoldPaper())), ElementsAreArray(c.Nine));
  EXPECT_THAT(Layout(Interpret(c.Stream, FanfoldPaper(), PrintHead::kNinePin)),
              ElementsAreArray(c.Nine));
  EXPECT_THAT(Layout(Interpret(c.Stream, FanfoldPaper(), PrintHead::kTwentyFourPin)),
              ElementsAreArray(c.TwentyFour));
}

// ESC A 8 feeds 8 * 15 = 120 on nine pins and 8 * 18 = 144 on 24, so C moves from 300 to 324. ESC
// J 36 then ESC J 1 reach 180 and 185, or 216 and 222. In ResetKeepsTheHead, ESC A 10 is sent
// again after the reset: on 24 pins C stands at 360, and a head fallen back to nine pins would put
// it at 330.
INSTANTIATE_TEST_SUITE_P(
    Commands, PrintHeadTest,
    testing::Values(
        HeadCase{"EscA",
                 "A\r\n\x1b" "A\x08" "B\r\nC\r\n\x1b" "A\x0c" "D\r\nE"s,
                 {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y300 x0 w108 \"C\"",
                  "s1 y420 x0 w108 \"D\"", "s1 y600 x0 w108 \"E\""},
                 {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y324 x0 w108 \"C\"",
                  "s1 y468 x0 w108 \"D\"", "s1 y684 x0 w108 \"E\""}},
        HeadCase{"EscThree",
                 "\x1b" "3\x24" "A\nB\nC"s,
                 {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y360 x0 w108 \"C\""},
                 {"s1 y0 x0 w108 \"A\"", "s1 y216 x0 w108 \"B\"", "s1 y432 x0 w108 \"C\""}},
        HeadCase{"EscJ",
                 "AB\x1bJ\x24" "C\x1bJ\x01" "D"s,
                 {"s1 y0 x0 w108 \"AB\"", "s1 y180 x216 w108 \"C\"", "s1 y185 x324 w108 \"D\""},
                 {"s1 y0 x0 w108 \"AB\"", "s1 y216 x216 w108 \"C\"", "s1 y222 x324 w108 \"D\""}},
        HeadCase{"SameOnBoth",
                 "A\n\x1b" "0B\n\x1b" "1C\n\x1b" "2D\n\x1b+\x1e" "E\nF"s,
                 {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y315 x0 w108 \"C\"",
                  "s1 y420 x0 w108 \"D\"", "s1 y600 x0 w108 \"E\"", "s1 y690 x0 w108 \"F\""},
                 {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y315 x0 w108 \"C\"",
                  "s1 y420 x0 w108 \"D\"", "s1 y600 x0 w108 \"E\"", "s1 y690 x0 w108 \"F\""}},
        HeadCase{"ResetKeepsTheHead",
                 "\x1b" "A\x0a" "A\n\x1b@\x1b" "A\x0a" "B\nC"s,
                 {"s1 y0 x0 w108 \"A\"", "s1 y150 x0 w108 \"B\"", "s1 y300 x0 w108 \"C\""},
                 {"s1 y0 x0 w108 \"A\"", "s1 y180 x0 w108 \"B\"", "s1 y360 x0 w108 \"C\""}}),
    testing_support::CaseName());

TEST(PrintHeadTest, EightSixtiethsFillASheetSooner) {
  // 11 inch hold 99 lines of 8/72 inch but only 82 of 8/60 inch.
  static_assert(99 * 120 <= 11880 && 82 * 144 <= 11880 && 83 * 144 > 11880);
  std::string stream = "\x1b" "A\x08"s;
  for (int i = 0; i < 99; ++i) stream += "L\r\n";
  EXPECT_EQ(Interpret(stream, FanfoldPaper(), PrintHead::kNinePin).Sheets.size(), 1u);
  const Document document = Interpret(stream, FanfoldPaper(), PrintHead::kTwentyFourPin);
  ASSERT_EQ(document.Sheets.size(), 2u);
  EXPECT_EQ(document.Sheets[0].Lines().size(), 82u);
  // The 17 lines left of 99 after 82; the 83rd would have ended at 83 * 144 = 11952.
  EXPECT_EQ(document.Sheets[1].Lines().size(), 17u);
}

// Codes the preview does not show: none of their bytes is printed, and each
// code gets one warning with its count.
struct SkipCase {
  const char* Name;
  std::string Stream;
  std::string Text;
  // One entry per code, in the order the codes first appear, however the repeats are mixed: three
  // ESC z around one ESC q give z with 3, then q with 1.
  std::vector<std::string> Warnings;
};

class SkippedCodeTest : public testing::TestWithParam<SkipCase> {};

// The text proves the length of each command. If too few bytes were stepped over, a parameter or
// data byte would be printed; if too many, the letter placed right after the command would be
// missing.
TEST_P(SkippedCodeTest, StepsOverTheWholeCommand) {
  const Document document = Interpret(GetParam().Stream, FanfoldPaper());
  EXPECT_EQ(RenderText(document), GetParam().Text);
  EXPECT_THAT(Warnings(document), ElementsAreArray(GetParam().Warnings));
}

// Filler for graphics data. The cases pass a printable character, so a miscounted byte turns up in
// the text.
std::string Bytes(int count, char c) { return std::string(count, c); }

// Data lengths follow from the parameters. ESC * mode 0 takes one byte per column, mode 39 three,
// so two columns are six bytes; ESC ^ takes two per column. ESC . with 8 rows of 16 dots needs 8 *
// 2 = 16 bytes, and compressed, \xf1 repeats the next byte 257 - 241 = 16 times, so two bytes are
// enough. ESC C followed by zero takes one more byte, and ESC B reads up to a NUL. A command still
// open when the input ends is reported as cut off instead of by its usual description, and its
// bytes are not printed.
INSTANTIATE_TEST_SUITE_P(
    Commands, SkippedCodeTest,
    testing::Values(
        SkipCase{"OneParameter", "A\x1bx\x01" "B"s, "AB\n",
                 {"lptview: skipped 1 x ESC x (letter quality or draft)"}},
        SkipCase{"CountedPerCode", "\x1bzA\x1bzB\x1bq\x01" "C\x1bz"s, "ABC\n",
                 {"lptview: skipped 3 x ESC z (unknown)",
                  "lptview: skipped 1 x ESC q (character style)"}},
        SkipCase{"UnknownControlCode", "\x1b\x03" "A"s, "A\n",
                 {"lptview: skipped 1 x ESC ETX (unknown)"}},
        SkipCase{"EightDotGraphics", "\x1b*\x00\x03\x00" "xyzC"s, "C\n",
                 {"lptview: skipped 1 x ESC * (bit image graphics)"}},
        SkipCase{"TwentyFourDotGraphics", "\x1b*\x27\x02\x00" "abcdefD"s, "D\n",
                 {"lptview: skipped 1 x ESC * (bit image graphics)"}},
        SkipCase{"GraphicsWithControlBytes", "\x1bK\x04\x00" "\r\n\x0c\x1b" "E"s, "E\n",
                 {"lptview: skipped 1 x ESC K (single-density graphics)"}},
        SkipCase{"NinePinGraphics", "\x1b^\x00\x02\x00" "abcdF"s, "F\n",
                 {"lptview: skipped 1 x ESC ^ (9-pin graphics)"}},
        SkipCase{"ExtendedCommand", "\x1b(c\x04\x00" "abcdG"s, "G\n",
                 {"lptview: skipped 1 x ESC ( c (extended command)"}},
        SkipCase{"FormLengthInLines", "\x1b" "C\x42" "H"s, "H\n",
                 {"lptview: skipped 1 x ESC C (form length)"}},
        SkipCase{"FormLengthInInches", "\x1b" "C\x00\x0b" "I"s, "I\n",
                 {"lptview: skipped 1 x ESC C (form length)"}},
        SkipCase{"VerticalTabs", "\x1b" "B\x05\x0a\x00" "J"s, "J\n",
                 {"lptview: skipped 1 x ESC B (vertical tabs)"}},
        SkipCase{"UserCharacters", "\x1b&\x00" "AA"s + Bytes(12, 'x') + "K", "K\n",
                 {"lptview: skipped 1 x ESC & (define user characters)"}},
        SkipCase{"RasterGraphics", "\x1b.\x00\x14\x14\x08\x10\x00"s + Bytes(16, 'x') + "L", "L\n",
                 {"lptview: skipped 1 x ESC . (raster graphics)"}},
        SkipCase{"CompressedRasterGraphics", "\x1b.\x01\x14\x14\x08\x10\x00\xf1\x55" "M"s, "M\n",
                 {"lptview: skipped 1 x ESC . (raster graphics)"}},
        SkipCase{"PositionAndMargins", "\x1b$\x10\x00" "N\x1bl\x05\x1bQ\x50" "O"s, "NO\n",
                 {"lptview: skipped 1 x ESC $ (absolute horizontal position)",
                  "lptview: skipped 1 x ESC l (left margin)",
                  "lptview: skipped 1 x ESC Q (right margin)"}},
        SkipCase{"ControlBytes", "\x00\x07" "A\x07\x7f" "B"s, "AB\n",
                 {"lptview: skipped 1 x NUL (null)", "lptview: skipped 2 x BEL (bell)",
                  "lptview: skipped 1 x DEL (delete character)"}},
        SkipCase{"CutOffParameter", "A\x1b" "A"s, "A\n",
                 {"lptview: skipped 1 x ESC A (cut off by the end of the input)"}},
        SkipCase{"CutOffAfterEsc", "A\x1b"s, "A\n",
                 {"lptview: skipped 1 x ESC (cut off by the end of the input)"}},
        SkipCase{"CutOffGraphics", "A\x1b*\x00\x10\x00" "abc"s, "A\n",
                 {"lptview: skipped 1 x ESC * (cut off by the end of the input)"}}),
    testing_support::CaseName());

}  // namespace
