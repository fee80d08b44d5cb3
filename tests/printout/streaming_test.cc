// The stream fed in pieces: whatever the pieces, the same sheets and the same
// skipped codes as the whole stream fed at once, and each sheet handed over
// as soon as the paper leaves it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printout/interpreter.h"
#include "printout/paper.h"
#include "tests/printout/collected_sheets.h"
#include "tests/printout/layout.h"
#include "tests/support/named_case.h"

namespace {

using namespace std::string_literals;
using printout::FanfoldPaper;
using printout::PrintHead;
using printout_test::KeptSheets;
using printout_test::Layout;
using printout_test::Printout;
using printout_test::RenderText;
using printout_test::Warnings;
using testing_support::PrintTo;

// What a test compares: where every run lands, the text with its sheet
// breaks, and the warnings.
struct Seen {
  std::vector<std::string> Runs;
  std::string Text;
  std::vector<std::string> Warned;

  // Compares the members in order, runs, text, then warnings, so one equality check covers the
  // whole result, and a member added later joins it by itself.
  bool operator==(const Seen&) const = default;
};

Seen SeenOf(const Printout& printout) {
  return Seen{Layout(printout), RenderText(printout), Warnings(printout)};
}

// The stream fed in the pieces `cuts` end (ascending offsets), then the rest.
Seen FedInPieces(const std::string& stream, const std::vector<size_t>& cuts,
                 PrintHead head = PrintHead::kNinePin) {
  KeptSheets kept;
  printout::StreamInterpreter interpreter(FanfoldPaper(), head, kept);
  size_t from = 0;
  for (const size_t cut : cuts) {
    // A piece is a view into the stream, from the previous cut up to this one. Cuts {3, 3} on
    // eight bytes feed 3, 0 and 5 bytes. A cut below the one before would make the unsigned length
    // wrap round and feed the whole rest, so the offsets must not descend.
    interpreter.Feed(std::string_view(stream).substr(from, cut - from));
    from = cut;
  }
  // A last cut at the stream's very end leaves an empty piece here, which substr allows; a cut
  // beyond the end would throw.
  interpreter.Feed(std::string_view(stream).substr(from));
  interpreter.Finish();
  // The skipped codes are read only after Finish, so the result covers the whole stream, its end
  // included.
  return SeenOf(Printout{std::move(kept.Sheets), interpreter.Skipped()});
}

struct StreamCase {
  const char* Name;
  std::string Stream;
};

class SplitStreamTest : public testing::TestWithParam<StreamCase> {};

// Each split starts a new interpreter, so no state carries over from one offset to the next.
TEST_P(SplitStreamTest, EverySplitPointGivesTheWholeStreamsSheets) {
  const std::string& stream = GetParam().Stream;
  const Seen whole = SeenOf(printout_test::Interpret(stream, FanfoldPaper()));
  // Without a run to compare, every split could match an empty result and prove nothing.
  ASSERT_FALSE(whole.Runs.empty());
  // Both ends count as splits: at 0 the first piece is empty, at the stream's size the second.
  for (size_t at = 0; at <= stream.size(); ++at) {
    ASSERT_EQ(FedInPieces(stream, {at}), whole) << "split at " << at;
  }
  // Three pieces, the middle one empty, as a pipe may hand over.
  for (size_t at = 0; at <= stream.size(); ++at) {
    ASSERT_EQ(FedInPieces(stream, {at, at}), whole) << "empty piece at " << at;
  }
}

// The reference is interpreted anew for each print head, so pieces are compared only with a whole
// stream printed by the same head.
TEST_P(SplitStreamTest, PiecesOfEverySizeGiveTheWholeStreamsSheets) {
  const std::string& stream = GetParam().Stream;
  for (const PrintHead head : {PrintHead::kNinePin, PrintHead::kTwentyFourPin}) {
    const Seen whole = SeenOf(printout_test::Interpret(stream, FanfoldPaper(), head));
    for (size_t size = 1; size <= stream.size(); ++size) {
      std::vector<size_t> cuts;
      // Ten bytes in pieces of four give cuts 4 and 8, and FedInPieces adds the last two bytes. A
      // size equal to the stream's gives no cut at all.
      for (size_t at = size; at < stream.size(); at += size) cuts.push_back(at);
      ASSERT_EQ(FedInPieces(stream, cuts, head), whole) << "pieces of " << size;
    }
  }
}

std::string Lines(int count, const std::string& line) {
  std::string out;
  for (int i = 0; i < count; ++i) out += line;
  return out;
}

// Literals are broken after an escape where the next character is a hex digit: "\x1bE" would read
// as one long escape, not ESC and E. The s suffix takes the literal's full length, so the zero
// bytes in TabStops stay in the stream. CutOffByTheEnd announces 16 columns of graphics but brings
// three bytes, so the stream ends inside a code's data.
INSTANTIATE_TEST_SUITE_P(
    Streams, SplitStreamTest,
    testing::Values(
        StreamCase{"StylesAndSpacing",
                   "\x1b@\x1b" "E" "Bold\x1b" "F \x1b-\x01under\x1b-\x00\r\n\x1bW\x01WIDE\x1bW\x00\x0f" "cond\x12\r\n"
                   "\x1b" "A\x0c" "A\n\x1b" "3\x24" "B\n\x1bJ\x30" "C\r\n\x1b!\x29" "master\r\n\x1bM" "elite\x1bg" "15\r\n"s},
        StreamCase{"TabStops", "\x1b" "D\x05\x0c\x14\x00" "a\tb\tc\td\r\n\x1b" "D\x00" "x\ty\r\n\x1b@\tdefault\r\n"s},
        StreamCase{"GraphicsData", "A\x1bK\x06\x00" "\r\n\x0c\x1b" "EF" "B\x1b*\x27\x02\x00" "abcdef" "C\x1b^\x00\x02\x00"
                   "abcd" "D\x1b(c\x04\x00" "abcd" "E\x1b.\x00\x14\x14\x08\x10\x00" + std::string(16, 'x') + "F\r\n"s},
        StreamCase{"SkippedAndUnknown", "\x00\x07" "A\x1bx\x01\x1bz\x1b\x03" "B\x1b" "C\x00\x0b" "C\x1b" "B\x05\x0a\x00"
                   "D\x1b&\x00" "AA" + std::string(12, 'y') + "E\x7f\r\n"s},
        StreamCase{"SheetsFedAndOverflowing", "one\r\n\x0c\x0ctwo\r\n" + Lines(70, "L\r\n") + "\x0cend"s},
        StreamCase{"CutOffByTheEnd", "A\r\nB\x1b*\x00\x10\x00" "abc"s},
        StreamCase{"CutOffAfterEsc", "A\r\nB\x1b"s}),
    testing_support::CaseName());

// The sheets handed over, counted after each piece fed.
class CountedSheets : public printout::SheetSink {
 public:
  // Notes only whether the sheet was printed on, at the moment it is handed over; the sheet itself
  // is not kept.
  void TakeSheet(const printout::Sheet& sheet) override {
    ++Count;
    Printed.push_back(sheet.Printed());
  }
  int Count = 0;
  std::vector<bool> Printed;
};

// The count is checked between feeds, so a sheet held back until Finish would fail here even if
// the final total were right. The middle sheet is blank but still goes out, because the paper was
// fed past it.
TEST(StreamInterpreterTest, EachSheetGoesOutWhenItIsEjected) {
  CountedSheets sheets;
  printout::StreamInterpreter interpreter(FanfoldPaper(), PrintHead::kNinePin, sheets);
  interpreter.Feed("first\r\n");
  EXPECT_EQ(sheets.Count, 0);
  interpreter.Feed("\x0c");
  EXPECT_EQ(sheets.Count, 1);
  // Fed past the end of the second sheet by line feeds alone.
  interpreter.Feed(Lines(65, "\n"));
  EXPECT_EQ(sheets.Count, 1);
  // The form feed left the head at the top of a sheet, which takes 66 line feeds: 65 stay on it,
  // and this one leaves it.
  interpreter.Feed("\n");
  EXPECT_EQ(sheets.Count, 2);
  interpreter.Feed("last");
  EXPECT_EQ(sheets.Count, 2);
  interpreter.Finish();
  EXPECT_EQ(sheets.Count, 3);
  EXPECT_THAT(sheets.Printed, testing::ElementsAre(true, false, true));
}

// What Finish decides for the last sheet.
struct LastSheetCase {
  const char* Name;
  std::string Stream;
  int Sheets;
};

class LastSheetTest : public testing::TestWithParam<LastSheetCase> {};

// The count includes sheets ejected while feeding as well as the one Finish may add.
TEST_P(LastSheetTest, GoesOutWhenPrintedOnOrAlone) {
  CountedSheets sheets;
  printout::StreamInterpreter interpreter(FanfoldPaper(), PrintHead::kNinePin, sheets);
  interpreter.Feed(GetParam().Stream);
  interpreter.Finish();
  EXPECT_EQ(sheets.Count, GetParam().Sheets);
}

// A blank last sheet goes out only if none went before it: an empty stream gives one sheet, while
// "A" and a form feed also give one, the blank sheet behind it being dropped. Line feeds alone do
// not make a sheet printed on. Two form feeds eject two blank sheets, and the third, untouched, is
// not added.
INSTANTIATE_TEST_SUITE_P(
    Ends, LastSheetTest,
    testing::Values(LastSheetCase{"NothingPrinted", "", 1}, LastSheetCase{"OnlyFeeds", "\r\n\r\n", 1},
                    LastSheetCase{"EndsWithFormFeed", "A\x0c", 1},
                    LastSheetCase{"FedOnAfterTheLastFormFeed", "A\x0c\r\n\r\n", 1},
                    LastSheetCase{"TwoFormFeeds", "\x0c\x0c", 2}, LastSheetCase{"PrintedAfterFormFeed", "A\x0c" "B", 2}),
    testing_support::CaseName());

}  // namespace
