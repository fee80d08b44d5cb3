// The physical inventory report program run as a user runs it: a drive
// letter on the command line, a database in that drive's directory, the page
// length typed at the question, the printer captured in a file. The printed
// bytes are compared whole with golden printouts of fixed databases
// (golden/*.txt), printed under a pinned clock; the screen is read from its
// dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/golden_printout.h"
#include "tests/support/named_case.h"
#include "tests/support/programs.h"
#include "tests/support/report_bytes.h"
#include "tests/support/report_program_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/fixture_real48.h"
#include "tools/fixture/stock_writer.h"

namespace {

using fixture::MovementCode;
using fixture::Qty;
using fixture::Real48;
using fixture::StockItem;
using testing_support::DateCase;
using testing_support::FileExists;
using testing_support::PrintTo;
using testing_support::ReportRun;
using testing_support::Visible;


using namespace testing_support::programs;

constexpr char kFakeNow[] = "1988-03-07 10:00:00";
constexpr char kFakeDate[] = "7Mar1988";

const std::string kHyphenRule(124, '-');
const std::string kEqualsRule(124, '=');

// Screen rows 5 to 9: the question and the four progress labels, at column 5.
const std::string kLabelRows[5] = {
    "    Enter No. of Line per printed page:", "                Current  Line in Print:",
    "                Current  Page in Print:", "                Current Group in Print:",
    "               Current Record in Print:"};

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// A line of `texts` placed at their 1-based columns, blanks in between.
std::string Placed(const std::vector<std::pair<int, std::string>>& texts) {
  std::string line;
  for (const auto& [column, text] : texts) {
    if (line.size() >= static_cast<size_t>(column)) throw std::invalid_argument("texts overlap: " + text);
    line.resize(static_cast<size_t>(column - 1), ' ');
    line += text;
  }
  return line;
}

// The four stock files in `dir` with `itemsInTypeOrder` listed in that order
// by every index and stored the other way round, so that only a walk of the
// type index prints them in this order. `freeCount` records are on the free
// chain; without `indexByType` the type index stays empty.
void WriteStockDatabase(const std::string& dir, const std::vector<StockItem>& itemsInTypeOrder,
                        int32_t freeCount = 0, bool indexByType = true) {
  const fixture::StockDatabaseOptions options{
      .DataHeader = {.FreeHead = freeCount > 0 ? 1 : -1, .FreeCount = freeCount, .TailFill = 0x5A},
      .IndexHeader = {.TailFill = 0x5A},
      .StoredInReverse = true,
      .IndexByType = indexByType};
  fixture::WriteStockDatabase(dir, itemsInTypeOrder, options);
}

// Items numbered 1, 2, ... across groups of the given sizes, one type per
// group (types in key order). Their quantities vary, some are zero, and
// every seventh item has a "Tko" movement, so pages also carry adjustment
// lines that the line count leaves out.
std::vector<StockItem> NumberedItems(const std::vector<int>& groupSizes) {
  static const char* const kTypes[] = {"BOLTS", "CABLE", "FASTENER", "NUTS", "PAINT", "TOOLS", "WASHERS"};
  std::vector<StockItem> items;
  int n = 0;
  for (size_t g = 0; g < groupSizes.size(); ++g) {
    for (int i = 0; i < groupSizes[g]; ++i) {
      ++n;
      const std::string number = std::to_string(n);
      StockItem item{.Code = "S" + number,
                     .Description = "Stock item number " + number,
                     .Type = kTypes[g % 7],
                     .Unit = n % 2 ? "EA" : "BOX"};
      item.Begin = n % 5 ? Qty(n) : Real48{};
      item.NetRecvd = Qty(n * 0.25);
      item.NetDist = n % 3 ? Qty(-n * 1.5) : Real48{};
      item.RetDist = n % 4 ? Real48{} : Qty(2);
      item.RetRecv = Qty(0.75);
      item.OnHand = {Qty(n), Real48{}, Qty(0.5)};
      if (n % 7 == 0) {
        item.Movements[n % 30 + 1] = MovementCode("Tko");
        item.NetAdjust = Qty(n * 0.5);
      }
      items.push_back(item);
    }
  }
  return items;
}

class PhysicalTest : public testing_support::ReportProgramTest {
 protected:
  PhysicalTest() : ReportProgramTest(kPhysical) {}

  ReportRun Run(std::string keys, std::vector<std::string> args = {"C"}, const std::string& now = kFakeNow) const {
    return RunWithDriveC(std::move(args), std::move(keys), now);
  }

  // Numbered items in groups of the sizes given, printed with `keys`: the
  // run must end well and print the golden file `golden`.
  ReportRun RunGroupsAsGolden(const std::vector<int>& groups, const char* keys, const std::string& golden) {
    WriteStockDatabase(drive_, NumberedItems(groups));
    ReportRun run = Run(keys);
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    EXPECT_TRUE(PrintedAsGolden(run.Printer, golden));
    return run;
  }

  // The date the page headers must carry: 7Mar1988.
  static std::string Today() {
    if (testing_support::FakeTimeAvailable()) return kFakeDate;
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return std::to_string(local.tm_mday) + kMonths[local.tm_mon] + std::to_string(local.tm_year + 1900);
  }

  // The printer bytes are those of the golden file `name`, the date in its
  // page headers being `date`.
  static testing::AssertionResult PrintedAsGolden(const std::string& printed, const std::string& name,
                                                  const std::string& date = Today()) {
    const std::string path = std::string(STOCK_GOLDEN_DIR "/") + name + ".txt";
    if (date == kFakeDate) return testing_support::MatchesGolden(printed, path);
    return testing_support::MatchesGolden(printed, path,
                                          {{std::string("Date:") + kFakeDate + "<CR>", "Date:" + date + "<CR>"}});
  }
};

// STOCK_COMPANY takes the place of "Your Company name here": code page 437
// for the printer, cut to 39 columns, and the line as wide as ever.
TEST_F(PhysicalTest, StockCompanyNamesTheCompanyInEachPageHeader) {
  WriteStockDatabase(drive_, NumberedItems({3, 2}));
  const ReportRun plain = RunWithDriveC({"C"}, "3\n", kFakeNow);
  ASSERT_TRUE(plain.Process.Exited(0)) << plain.Process.Describe();
  const std::string placeholder = "Your Company name here" + std::string(18, ' ') + "Page:";

  const struct {
    const char* Name;
    const char* Company;
    std::string Printed;  // what stands from column 41 up to "Page:"
  } cases[] = {
      {"Short", "Hardware & Co", "Hardware & Co" + std::string(27, ' ')},
      {"AccentsAndCut", "M\xc3\xbcller & S\xc3\xb6hne Eisenwaren GmbH, K\xc3\xb6ln-Ehrenfeld",
       "M\x81ller & S\x94hne Eisenwaren GmbH, K\x94ln-Eh "},
      {"NotInTheCodePage", "Caf\xc3\xa9 \xe2\x82\xac", "Caf\x82 ?" + std::string(34, ' ')},
      {"Empty", "", std::string(40, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ReportRun run = RunWithDriveC({"C"}, "3\n", kFakeNow, {{"STOCK_COMPANY", c.Company}});
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    std::string expected = plain.Printer;
    size_t pages = 0;
    for (size_t at = 0; (at = expected.find(placeholder, at)) != std::string::npos; at += placeholder.size()) {
      expected.replace(at, placeholder.size(), c.Printed + "Page:");
      ++pages;
    }
    EXPECT_GT(pages, 1u);
    EXPECT_EQ(Visible(run.Printer), Visible(expected));
  }
  const ReportRun named = RunWithDriveC({"C"}, "\n", kFakeNow, {{"STOCK_COMPANY", "Hardware & Co"}});
  EXPECT_TRUE(PrintedAsGolden(named.Printer, "company_name"));
}

// Item lines are the only lines that end CR CR LF.
int ItemLinesIn(const std::string& page) {
  int count = 0;
  for (size_t at = 0; (at = page.find("\r\r\n", at)) != std::string::npos; at += 3) ++count;
  return count;
}

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size()) ++count;
  return count;
}

// ---------------------------------------------------------------------------
// Reports without a body

enum class EmptyKind { kNoStockFiles, kDataFileWithoutRecords, kAllRecordsFree };

struct EmptyCase {
  const char* Name;
  EmptyKind Kind;
};

class PhysicalEmptyTest : public PhysicalTest, public testing::WithParamInterface<EmptyCase> {};

TEST_P(PhysicalEmptyTest, PrintsOnePageHeaderAndThreeEmptyLines) {
  switch (GetParam().Kind) {
    case EmptyKind::kNoStockFiles:
      break;
    case EmptyKind::kDataFileWithoutRecords:
      WriteStockDatabase(drive_, {});
      break;
    case EmptyKind::kAllRecordsFree:
      // The type index still names the three records: nothing is read.
      WriteStockDatabase(drive_, NumberedItems({3}), 3);
      break;
  }

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "empty"));
  for (const fixture::StockFile& f : fixture::kStockFiles) EXPECT_TRUE(FileExists(drive_ + "/" + f.Name)) << f.Name;
}

INSTANTIATE_TEST_SUITE_P(Databases, PhysicalEmptyTest,
                         testing::Values(EmptyCase{"NoStockFiles", EmptyKind::kNoStockFiles},
                                         EmptyCase{"DataFileWithoutRecords", EmptyKind::kDataFileWithoutRecords},
                                         EmptyCase{"AllRecordsFree", EmptyKind::kAllRecordsFree}),
                         testing_support::CaseName());

TEST_F(PhysicalTest, RecordsInUseButNoTypeIndexEntriesPrintOneEmptyGroupAndZeroTotals) {
  WriteStockDatabase(drive_, NumberedItems({3}), 0, false);

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "no_type_entries"));
  const std::string zeros = "          0.00         0.00        0.00         0.00         0.00          0.00\r\n";
  const std::string body = "\x1b\x0f\x1b" "A\x08" + kHyphenRule + "\r\nGroup:" + std::string(31, ' ') + zeros +
                           kHyphenRule + "\r\nGrand Totl:" + std::string(26, ' ') + zeros + kEqualsRule +
                           "\r\nTotal Adjustment Quantity:      0.00\r\n\r\n\r\n\r\n";
  ASSERT_GE(run.Printer.size(), body.size());
  EXPECT_EQ(Visible(run.Printer.substr(run.Printer.size() - body.size())), Visible(body));
}

// ---------------------------------------------------------------------------
// Pages and groups

struct PageCase {
  const char* Name;
  std::vector<int> Groups;  // items per group
  const char* Keys;         // the answer to the page-length question
  std::vector<int> ItemsPerPage;
};

class PhysicalPagesTest : public PhysicalTest, public testing::WithParamInterface<PageCase> {};

TEST_P(PhysicalPagesTest, BreaksPagesByCountedLines) {
  const PageCase& c = GetParam();
  const ReportRun run = RunGroupsAsGolden(c.Groups, c.Keys, std::string("pages_") + c.Name);
  const std::vector<std::string> pages = testing_support::PrintedPages(run.Printer);
  std::vector<int> itemsPerPage;
  for (const std::string& page : pages) itemsPerPage.push_back(ItemLinesIn(page));
  EXPECT_EQ(itemsPerPage, c.ItemsPerPage);
  // The grand total closes the last page.
  EXPECT_EQ(Count(run.Printer, "Grand Totl:"), 1u);
  EXPECT_NE(pages.back().find("Grand Totl:"), std::string::npos);
  EXPECT_EQ(Count(run.Printer, "Group:"), c.Groups.size());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PhysicalPagesTest,
    testing::Values(
        // The first page holds one counted line less than the others.
        PageCase{"OneGroupOf250", {250}, "\n", {99, 100, 51}},
        PageCase{"TwoGroupsOfTen", {10, 10}, "100\n", {20}},
        // A break right after the last item: footer and grand total on a page of their own.
        PageCase{"BreakAfterLastItem", {99}, "100\n", {99, 0}},
        // A break right after BOLTS' last item: its footer opens page 2; the
        // footers' 3 lines then push CABLE's first item past the break.
        PageCase{"FooterOpensPage", {9, 5, 3}, "10\n", {9, 6, 2}},
        PageCase{"PageLengthTwo", {2, 1}, "2\n", {1, 2, 0}},
        // Every item followed by a form feed and a fresh header; pages reach 13.
        PageCase{"PageLengthOne", {5, 4, 3}, "1\n", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        PageCase{"PageLengthZero", {3, 2}, "0\n", {1, 1, 1, 1, 1, 0}},
        PageCase{"NegativePageLength", {3, 2}, "-7\n", {1, 1, 1, 1, 1, 0}},
        PageCase{"LargestPageLength", {4, 1}, "32767\n", {5}}),
    testing_support::CaseName());

TEST_F(PhysicalTest, GroupFooterStandsDirectlyUnderTheNewPageHeader) {
  WriteStockDatabase(drive_, NumberedItems({9, 5, 3}));

  const ReportRun run = Run("10\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  // BOLTS' last item closes page 1; page 2 opens with its six header lines.
  EXPECT_NE(run.Printer.find("\r\r\n\f"), std::string::npos) << Visible(run.Printer);
  const std::vector<std::string> pages = testing_support::PrintedPages(run.Printer);
  ASSERT_GE(pages.size(), 2u);
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = pages[1].find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(pages[1].substr(start, end - start + 1));
  ASSERT_GE(lines.size(), 8u) << Visible(pages[1]);
  EXPECT_NE(lines[0].find("Page:2\r\n"), std::string::npos) << Visible(lines[0]);
  EXPECT_EQ(Visible(lines[6]), Visible(kHyphenRule + "\r\n"));
  EXPECT_EQ(Visible(lines[7].substr(0, 28)), "Group:              BOLTS   ");
}

// ---------------------------------------------------------------------------
// Item lines

TEST_F(PhysicalTest, ItemLinesShowZeroMarksValuesAndUnits) {
  const std::vector<StockItem> items = {
      {.Code = "A1", .Description = "Hex bolt", .Type = "PARTS", .Unit = "PCS", .Begin = Qty(10),
       .NetRecvd = Qty(2.5), .NetDist = Qty(-3.25), .RetDist = Qty(1), .RetRecv = Qty(0.5),
       .OnHand = {Qty(4), Qty(0.25)}},
      // one zero quantity each, in every block
      {.Code = "Z1", .Description = "No beginning", .Type = "PARTS", .Unit = "EA", .NetRecvd = Qty(1),
       .NetDist = Qty(2), .RetDist = Qty(3), .RetRecv = Qty(4), .OnHand = {Qty(5)}},
      {.Code = "Z2", .Description = "Nothing received", .Type = "PARTS", .Unit = "EA", .Begin = Qty(1),
       .NetDist = Qty(2), .RetDist = Qty(3), .RetRecv = Qty(4), .OnHand = {Qty(5)}},
      {.Code = "Z3", .Description = "Nothing distributed", .Type = "PARTS", .Unit = "EA", .Begin = Qty(1),
       .NetRecvd = Qty(2), .RetDist = Qty(3), .RetRecv = Qty(4), .OnHand = {Qty(5)}},
      {.Code = "Z4", .Description = "No distribution returned", .Type = "PARTS", .Unit = "EA", .Begin = Qty(1),
       .NetRecvd = Qty(2), .NetDist = Qty(3), .RetRecv = Qty(4), .OnHand = {Qty(5)}},
      {.Code = "Z5", .Description = "No receipt returned", .Type = "PARTS", .Unit = "EA", .Begin = Qty(1),
       .NetRecvd = Qty(2), .NetDist = Qty(3), .RetDist = Qty(4), .OnHand = {Qty(5)}},
      // on-hand parts that cancel out
      {.Code = "Z6", .Description = "Nothing on hand", .Type = "PARTS", .Unit = "EA", .Begin = Qty(1),
       .NetRecvd = Qty(2), .NetDist = Qty(3), .RetDist = Qty(4), .RetRecv = Qty(5), .OnHand = {Qty(5), Qty(-5)}},
      // all zero, empty texts
      {.Code = "Z0", .Type = "PARTS"},
      // fields at full length; a negative zero is not zero
      {.Code = "ABCDEFGHI", .Description = "Description of thirty letters.", .Type = "PARTS", .Unit = "GROSS",
       .Begin = fixture::kReal48NegativeZero, .NetRecvd = Qty(1), .NetDist = Qty(1), .RetDist = Qty(1),
       .RetRecv = Qty(1), .OnHand = {Qty(1)}},
      // wider than its column: the rest of the line moves right
      {.Code = "W1", .Description = "Wide", .Type = "PARTS", .Unit = "KG", .Begin = Qty(12345678.5),
       .OnHand = {Qty(1)}},
      // every on-hand part counts; an exponent byte of 0 is zero whatever follows
      {.Code = "P1", .Description = "Ten parts", .Type = "PARTS", .Unit = "EA",
       .OnHand = {Qty(1), Qty(2), Qty(4), Qty(8), Qty(16), Qty(32), Qty(64), Qty(128), Qty(256), Qty(512)}},
      {.Code = "P2", .Description = "First and last part", .Type = "PARTS", .Unit = "EA",
       .OnHand = {Qty(1.25), Real48{}, Real48{}, Real48{}, fixture::Real48FromFields(0, 0x7FFFFFFFFF, false),
                  Real48{}, Real48{}, Real48{}, Real48{}, Qty(2.5)}},
  };
  ASSERT_EQ(items[8].Description.size(), 30u);
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "item_lines"));

  // Some lines written out by their columns.
  // (The first item line follows the line spacing code, the others a line end.)
  auto line = [&run](const std::string& start) {
    size_t at = run.Printer.find("\n" + start);
    if (at == std::string::npos && (at = run.Printer.find("\x1b" "A\x08" + start)) != std::string::npos) at += 2;
    if (at == std::string::npos) return std::string("(missing)");
    return run.Printer.substr(at + 1, run.Printer.find('\n', at + 1) - at);
  };
  EXPECT_EQ(Visible(line("A1 ")), Visible(Placed({{1, "A1"}, {11, "Hex bolt"}, {47, "10.00"}, {61, "2.50"},
                                                  {72, "-3.25"}, {86, "1.00"}, {99, "0.50"}, {113, "4.25"},
                                                  {120, "PCS\r\r\n"}})));
  EXPECT_EQ(Visible(line("Z0 ")), Visible(Placed({{1, "Z0"}, {48, "--"}, {60, "--"}, {70, "--"}, {84, "--"},
                                                  {96, "--"}, {112, "--"}, {117, "   \r\r\n"}})));
  EXPECT_EQ(Visible(line("Z6 ")), Visible(Placed({{1, "Z6"}, {11, "Nothing on hand"}, {48, "1.00"}, {61, "2.00"},
                                                  {73, "3.00"}, {86, "4.00"}, {99, "5.00"}, {112, "--"},
                                                  {120, "EA\r\r\n"}})));
  EXPECT_EQ(Visible(line("ABCDEFGHI")),
            Visible(Placed({{1, "ABCDEFGHI Description of thirty letters."}, {47, "-0.00"}, {61, "1.00"},
                            {73, "1.00"}, {86, "1.00"}, {99, "1.00"}, {113, "1.00"}, {120, "GROSS\r\r\n"}})));
  EXPECT_EQ(Visible(line("W1 ")), Visible(Placed({{1, "W1"}, {11, "Wide"}, {42, "12345678.50"}, {61, "--"},
                                                  {71, "--"}, {85, "--"}, {97, "--"}, {114, "1.00"},
                                                  {121, "KG\r\r\n"}})));
}

TEST_F(PhysicalTest, AdjustmentLinesFollowItemsWithTkiOrTko) {
  const std::vector<StockItem> items = {
      // "Tki" only in the last element; look-alikes before it
      {.Code = "K30", .Description = "Adjusted last", .Type = "ADJ", .Unit = "EA", .OnHand = {Qty(1)},
       .Movements = {{1, MovementCode("tko")},
                     {2, MovementCode("TKI")},
                     {3, std::string("\0Tki", 4)},
                     {4, MovementCode("Tk")},
                     {30, MovementCode("Tki")}},
       .NetAdjust = Qty(7.5)},
      // three "Tko": one line, added once
      {.Code = "B7", .Description = "Adjusted thrice", .Type = "ADJ", .Unit = "PCS", .OnHand = {Qty(2)},
       .Movements = {{1, MovementCode("Tko")}, {15, MovementCode("Tko")}, {29, MovementCode("Tko")}},
       .NetAdjust = Qty(12.5)},
      // lower case: no line, not added
      {.Code = "LOW", .Description = "Not adjusted", .Type = "ADJ", .Unit = "EA", .OnHand = {Qty(3)},
       .Movements = {{1, MovementCode("tki")}}, .NetAdjust = Qty(1000)},
      // a zero adjustment prints its value
      {.Code = "ZERO", .Description = "Adjusted by nothing", .Type = "ADJ", .Unit = "EA", .OnHand = {Qty(4)},
       .Movements = {{7, MovementCode("Tki")}}},
      {.Code = "NEG", .Description = "Adjusted down", .Type = "ADJ", .Unit = "", .OnHand = {Qty(5)},
       .Movements = {{8, MovementCode("Tko")}, {9, MovementCode("Tki")}}, .NetAdjust = Qty(-2.25)},
      // a second group: the adjustment total runs over the whole report
      {.Code = "M1", .Description = "More", .Type = "MORE", .Unit = "EA", .OnHand = {Qty(6)},
       .Movements = {{2, MovementCode("Tki")}}, .NetAdjust = Qty(0.5)},
  };
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "adjustments"));
  EXPECT_NE(run.Printer.find("2.00   PCS\r\r\nB7     Net Adjustment qty:     12.50 PCS\r\n"), std::string::npos)
      << Visible(run.Printer);
  EXPECT_NE(run.Printer.find("\r\r\nK30     Net Adjustment qty:      7.50 EA\r\n"), std::string::npos);
  EXPECT_NE(run.Printer.find("\r\r\nZERO     Net Adjustment qty:      0.00 EA\r\n"), std::string::npos);
  EXPECT_NE(run.Printer.find("\r\r\nNEG     Net Adjustment qty:     -2.25 \r\n"), std::string::npos);
  EXPECT_EQ(run.Printer.find("LOW     Net"), std::string::npos);
  EXPECT_EQ(Count(run.Printer, "Net Adjustment qty:"), 5u);
  static_assert(7.5 + 12.5 + 0 - 2.25 + 0.5 == 18.25, "the adjustments above, added");
  EXPECT_EQ(Visible(run.Printer.substr(run.Printer.size() - 44)),
            Visible("Total Adjustment Quantity:     18.25\r\n\r\n\r\n\r\n"));
}

TEST_F(PhysicalTest, NegativeTotalsPrintWithTheirSign) {
  const std::vector<StockItem> items = {
      {.Code = "R1", .Description = "Returned", .Type = "RETURNS", .Unit = "EA", .NetDist = Qty(-1000),
       .OnHand = {Qty(-5)}},
      {.Code = "R2", .Description = "Returned too", .Type = "RETURNS", .Unit = "EA", .Begin = Qty(1),
       .NetDist = Qty(-234.5), .OnHand = {Qty(-7.5)}},
      {.Code = "S1", .Description = "Supplied", .Type = "SUPPLY", .Unit = "EA", .NetDist = Qty(34.5),
       .OnHand = {Qty(2.5)}},
  };
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "negative_totals"));
  EXPECT_NE(run.Printer.find("\r\nGroup:              RETURNS " + std::string(9, ' ') +
                             "          1.00         0.00    -1234.50         0.00         0.00"
                             "        -12.50\r\n"),
            std::string::npos)
      << Visible(run.Printer);
  EXPECT_NE(run.Printer.find("\r\nGrand Totl:" + std::string(26, ' ') +
                             "          1.00         0.00    -1200.00         0.00         0.00"
                             "        -10.00\r\n" + kEqualsRule + "\r\n"),
            std::string::npos)
      << Visible(run.Printer);
}

// On-hand parts that are zeros of either sign, whatever their other bytes,
// add nothing: an item's on-hand sum and the totals start from +0 and stay
// there, so the item shows the zero mark and the totals 0.00, never -0.00.
TEST_F(PhysicalTest, OnHandPartsThatAreZerosOfEitherSignAddNothing) {
  const Real48 negativeZero = fixture::kReal48NegativeZero;
  const Real48 negativeZeroWithMantissa = fixture::Real48FromFields(0, 0x7FFFFFFFFF, true);
  const Real48 zeroWithMantissa = fixture::Real48FromFields(0, 0x7FFFFFFFFF, false);
  const std::vector<StockItem> items = {
      {.Code = "N1", .Description = "Negative zeros", .Type = "ZEROS", .Unit = "EA",
       .OnHand = {negativeZero, negativeZeroWithMantissa, zeroWithMantissa, negativeZero}},
      {.Code = "N2", .Description = "Cancelled among zeros", .Type = "ZEROS", .Unit = "EA",
       .OnHand = {negativeZero, Qty(2.5), negativeZeroWithMantissa, Real48{}, Qty(-2.5), negativeZero}},
      {.Code = "N3", .Description = "Last part only", .Type = "ZEROS", .Unit = "EA",
       .OnHand = {negativeZero, Real48{}, Real48{}, Real48{}, Real48{}, Real48{}, Real48{}, Real48{},
                  negativeZeroWithMantissa, Qty(-0.75)}},
  };
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  // (The first item line follows the line spacing code, the others a line end.)
  auto line = [&run](const std::string& start) {
    size_t at = run.Printer.find("\n" + start);
    if (at == std::string::npos && (at = run.Printer.find("\x1b" "A\x08" + start)) != std::string::npos) at += 2;
    if (at == std::string::npos) return std::string("(missing)");
    return run.Printer.substr(at + 1, run.Printer.find('\n', at + 1) - at);
  };
  auto zeroMovements = [](std::vector<std::pair<int, std::string>> texts) {
    for (int column : {48, 60, 70, 84, 96}) texts.emplace_back(column, "--");
    std::sort(texts.begin(), texts.end());
    return Visible(Placed(texts));
  };
  EXPECT_EQ(Visible(line("N1 ")), zeroMovements({{1, "N1"}, {11, "Negative zeros"}, {112, "--"}, {120, "EA\r\r\n"}}));
  EXPECT_EQ(Visible(line("N2 ")),
            zeroMovements({{1, "N2"}, {11, "Cancelled among zeros"}, {112, "--"}, {120, "EA\r\r\n"}}));
  EXPECT_EQ(Visible(line("N3 ")),
            zeroMovements({{1, "N3"}, {11, "Last part only"}, {112, "-0.75"}, {120, "EA\r\r\n"}}));
  const std::string zeroTotals = "          0.00         0.00        0.00         0.00         0.00         -0.75\r\n";
  EXPECT_NE(run.Printer.find("\r\nGroup:              ZEROS   " + std::string(9, ' ') + zeroTotals),
            std::string::npos)
      << Visible(run.Printer);
  EXPECT_NE(run.Printer.find("\r\nGrand Totl:" + std::string(26, ' ') + zeroTotals), std::string::npos)
      << Visible(run.Printer);
}

// ---------------------------------------------------------------------------
// The date

class PhysicalDateTest : public PhysicalTest, public testing::WithParamInterface<DateCase> {};

TEST_P(PhysicalDateTest, HeaderCarriesDayMonthNameAndYear) {
  if (!testing_support::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";

  const ReportRun run = Run("\n", {"C"}, GetParam().Now);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "empty", GetParam().Date));
  EXPECT_NE(run.Printer.find("\r\nDate:" + std::string(GetParam().Date) + "\r\n-"), std::string::npos)
      << Visible(run.Printer);
}

INSTANTIATE_TEST_SUITE_P(Dates, PhysicalDateTest,
                         testing::Values(DateCase{"1988-03-07 10:00:00", "7Mar1988"},
                                         DateCase{"1988-01-01 10:00:00", "1Jan1988"},
                                         DateCase{"1987-12-25 10:00:00", "25Dec1987"},
                                         DateCase{"2003-10-31 10:00:00", "31Oct2003"}),
                         [](const testing::TestParamInfo<DateCase>& p) { return std::string(p.param.Date); });

// ---------------------------------------------------------------------------
// The screen

TEST_F(PhysicalTest, ScreenShowsBannerAndLabels) {
  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u) << run.Screen;
  EXPECT_EQ(rows[0], "      Korvane Physical Inventory Report Ver. 1.00");
  // rows[1]: the maker's notice
  EXPECT_EQ(rows[2], "");
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], kLabelRows[0] + "   100");
  // Nothing printed, so no progress values.
  for (int r = 1; r < 5; ++r) EXPECT_EQ(rows[4 + r], kLabelRows[r]) << "row " << 5 + r;
  for (int r = 4; r < 9; ++r) EXPECT_EQ(rows[r].substr(38, 1), ":") << "row " << r + 1;
  for (size_t r = 9; r < 25; ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
}

struct FieldCase {
  const char* Name;
  std::string Keys;
  int Value;  // the page length the report is printed with
};

class PhysicalFieldTest : public PhysicalTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(PhysicalFieldTest, PageLengthQuestionTakesAWholeNumber) {
  // 35 items: a page length of 30 breaks the page once, 100 not at all.
  const std::vector<StockItem> items = NumberedItems({20, 15});
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run(GetParam().Keys);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  const int value = GetParam().Value;
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "items35_lines" + (value < 0 ? "minus" + std::to_string(-value)
                                                                          : std::to_string(value))));
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u) << run.Screen;
  // The value accepted, right-aligned in columns 42-45.
  EXPECT_EQ(rows[4].substr(0, 45), kLabelRows[0] + "  " + RightAligned(std::to_string(GetParam().Value), 4));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, PhysicalFieldTest,
    testing::Values(FieldCase{"EnterKeeps100", "\n", 100}, FieldCase{"EndOfInputKeeps100", "", 100},
                    FieldCase{"Decimal", "30\n", 30}, FieldCase{"Hexadecimal", "$1E\n", 30},
                    FieldCase{"PlusSign", "+30\n", 30}, FieldCase{"LeadingBlanks", "   30\n", 30},
                    FieldCase{"Negative", "-5\n", -5},
                    // the first 15 characters of a line form the entry
                    FieldCase{"RestOfLongLineDropped", "000000000000030xyz\n", 30},
                    FieldCase{"FifteenDigitsTooLarge", "1234567890123456\n\n", 0},
                    // a failed entry leaves 0 in the field; Enter accepts it
                    FieldCase{"LettersThenEnter", "abc\n\n", 0}, FieldCase{"TrailingBlankThenEnter", "50 \n\n", 0},
                    FieldCase{"LoneMinusThenEnter", "-\n\n", 0}, FieldCase{"TooLargeThenEnter", "40000\n\n", 0},
                    FieldCase{"TooSmallThenEnter", "-40000\n\n", 0},
                    FieldCase{"WouldWrapToThirty", "65566\n\n", 0},
                    FieldCase{"FailedThenNumber", "abc\n30\n", 30},
                    FieldCase{"FailedThenEndOfInput", "abc\n", 0}),
    testing_support::CaseName());

// The progress values the screen shows for the last item printed.
struct Progress {
  int LineCount = 0;
  int Page = 0;
  std::string Type;
  int Printed = 0;
};

struct ProgressCase {
  const char* Name;
  std::vector<int> Groups;
  const char* Keys;
  const char* Golden;
  Progress Last;  // what the screen shows after the last item
};

class PhysicalProgressTest : public PhysicalTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(PhysicalProgressTest, ScreenKeepsTheLastItemsProgress) {
  const ProgressCase& c = GetParam();
  const ReportRun run = RunGroupsAsGolden(c.Groups, c.Keys, c.Golden);
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u) << run.Screen;
  EXPECT_EQ(rows[5], kLabelRows[1] + "  " + RightAligned(std::to_string(c.Last.LineCount), 5));
  EXPECT_EQ(rows[6], kLabelRows[2] + "  " + RightAligned(std::to_string(c.Last.Page), 5));
  EXPECT_EQ(rows[7], kLabelRows[3] + "  " + RightAligned(c.Last.Type, 8));
  EXPECT_EQ(rows[8], kLabelRows[4] + "  " + RightAligned(std::to_string(c.Last.Printed), 5));
  EXPECT_EQ(rows[23], RightAligned(std::to_string(c.Last.LineCount), 5));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PhysicalProgressTest,
    testing::Values(
        // 1..10 for BOLTS, 14..23 for CABLE: 3 added at the group change
        ProgressCase{"TwoGroupsOfTen", {10, 10}, "\n", "pages_TwoGroupsOfTen", {23, 1, "CABLE", 20}},
        ProgressCase{"OneGroupOf250", {250}, "\n", "pages_OneGroupOf250", {50, 3, "BOLTS", 250}},
        // shown before the page break that follows the item
        ProgressCase{"PageLengthOne", {2, 1}, "1\n", "progress_PageLengthOne", {3, 3, "CABLE", 3}},
        ProgressCase{"TypeOfEightLetters", {1, 1, 1}, "\n", "progress_TypeOfEightLetters", {9, 1, "FASTENER", 3}}),
    testing_support::CaseName());

// ---------------------------------------------------------------------------
// Start-up and ends other than the normal one

TEST_F(PhysicalTest, WithoutArgumentShowsUsageAndTouchesNoStockFile) {
  const ReportRun run = Run("\n", {});

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_EQ(run.ScreenRows(),
            testing_support::ScreenOf({"Usage:  PHYSICAL <follow by drive letter where you keep your data>",
                                       "Example: type in       PHYSICAL C <return>",
                                       "Meaning: Start the program from drive C",
                                       "Example: type in       PHYSICAL B <return>",
                                       "Meaning: Start the program from drive B"}));
  EXPECT_EQ(Visible(run.Printer), "");
  for (const fixture::StockFile& f : fixture::kStockFiles) {
    EXPECT_FALSE(FileExists(work_ + "/" + f.Name)) << f.Name;
    EXPECT_FALSE(FileExists(drive_ + "/" + f.Name)) << f.Name;
  }
}

}  // namespace
