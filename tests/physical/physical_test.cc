// The physical inventory report program run as a user runs it: a drive
// letter on the command line, a database in that drive's directory, the page
// length typed at the question, the printer captured in a file. The printed
// bytes are compared whole with a report built here from the page layout
// (report_fixture.h); the screen is read from its dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "tests/physical/report_fixture.h"
#include "tests/support/report_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/index_tree.h"

namespace {

using namespace physical_testing;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ReportRun;
using testing_support::RunOptions;
using testing_support::SameBytes;
using testing_support::ScratchDir;
using testing_support::Visible;

namespace fs = std::filesystem;

const std::string kPhysical = STOCK_BIN_DIR "/physical";

constexpr char kFakeNow[] = "1988-03-07 10:00:00";
constexpr char kFakeDate[] = "7Mar1988";

const char* const kStockFiles[] = {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

// Screen rows 5 to 9: the question and the four progress labels, at column 5.
const std::string kLabelRows[5] = {
    "    Enter No. of Line per printed page:", "                Current  Line in Print:",
    "                Current  Page in Print:", "                Current Group in Print:",
    "               Current Record in Print:"};

class PhysicalTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FileExists(kPhysical)) << kPhysical << " has not been built";
    fs::create_directory(drive_);
    fs::create_directory(work_);
  }

  // Runs physical in `work_` with drive C standing for `drive_`, under the
  // pinned clock when it can be pinned.
  ReportRun Run(std::string keys, std::vector<std::string> args = {"C"}, const std::string& now = kFakeNow) {
    RunOptions options;
    options.Args = std::move(args);
    options.Input = std::move(keys);
    options.WorkingDirectory = work_;
    options.Env = {{"STOCK_DRIVE_C", drive_}};
    if (testing_support::FakeTimeAvailable()) options.FakeTime = now;
    return testing_support::RunReport(kPhysical, options, scratch_.Path());
  }

  // The date the page headers must carry.
  static std::string Today() {
    if (testing_support::FakeTimeAvailable()) return kFakeDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return HeaderDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  }

  std::string Snapshot(const std::string& name) const { return ReadFile(drive_ + "/" + name); }

  ScratchDir scratch_;
  const std::string drive_ = scratch_.File("drivec");
  const std::string work_ = scratch_.File("work");
};

// The printed pages, split at the form feeds.
std::vector<std::string> Pages(const std::string& printed) {
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t ff; (ff = printed.find('\f', start)) != std::string::npos; start = ff + 1)
    pages.push_back(printed.substr(start, ff - start));
  pages.push_back(printed.substr(start));
  return pages;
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
// The fixed parts, checked once against the layout written out in full

TEST(ExpectedPhysicalReport, FixedTextsStandInTheirColumns) {
  EXPECT_EQ(kColumnHeader,
            "Code#           Description                Begining    Net Recvd    Net Dist.    Ret.Dist     Ret.Recv "
            "   Net Onhand   Unit");
  const std::string firstLines = std::string(40, ' ') + "Your Company name here" + std::string(18, ' ') +
                                 "Page:12\r\n" + std::string(36, ' ') + "Physical Inventory Report\r\n";
  EXPECT_EQ(PageHeader(12, "25Dec1987").substr(0, firstLines.size()), firstLines);

  ExpectedReport report("7Mar1988", 100);
  report.Add({.Code = "B7", .Type = "AB", .Unit = "PCS", .NetDist = Qty(-1234.5),
              .Movements = {{4, MovementCode("Tko")}}, .NetAdjust = Qty(12.5)});
  const std::string end = report.Finished();
  EXPECT_NE(end.find("\x1b" "A\x08" "B7" + std::string(38, ' ') + "       --          --       -1234.50       --          --"
                     "              --      PCS\r\r\n"
                     "B7     Net Adjustment qty:     12.50 PCS\r\n"),
            std::string::npos)
      << Visible(end);
  EXPECT_NE(end.find("\r\nGroup:              AB      " + std::string(9, ' ') + "          0.00         0.00"
                     "    -1234.50         0.00         0.00          0.00\r\n"),
            std::string::npos)
      << Visible(end);
}

// ---------------------------------------------------------------------------
// Reports without a body

enum class EmptyKind { NoStockFiles, DataFileWithoutRecords, AllRecordsFree };

struct EmptyCase {
  const char* name;
  EmptyKind kind;
};

void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class PhysicalEmptyTest : public PhysicalTest, public testing::WithParamInterface<EmptyCase> {};

TEST_P(PhysicalEmptyTest, PrintsOnePageHeaderAndThreeEmptyLines) {
  switch (GetParam().kind) {
    case EmptyKind::NoStockFiles:
      break;
    case EmptyKind::DataFileWithoutRecords:
      WriteStockDatabase(drive_, {});
      break;
    case EmptyKind::AllRecordsFree:
      // The type index still names the three records: nothing is read.
      WriteStockDatabase(drive_, NumberedItems({3}), {.FreeCount = 3});
      break;
  }

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, "\x1b\x0f" + PageHeader(1, Today()) + "\r\n\r\n\r\n"));
  for (const char* name : kStockFiles) EXPECT_TRUE(FileExists(drive_ + "/" + name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Databases, PhysicalEmptyTest,
                         testing::Values(EmptyCase{"NoStockFiles", EmptyKind::NoStockFiles},
                                         EmptyCase{"DataFileWithoutRecords", EmptyKind::DataFileWithoutRecords},
                                         EmptyCase{"AllRecordsFree", EmptyKind::AllRecordsFree}),
                         [](const testing::TestParamInfo<EmptyCase>& p) { return std::string(p.param.name); });

TEST_F(PhysicalTest, RecordsInUseButNoTypeIndexEntriesPrintOneEmptyGroupAndZeroTotals) {
  WriteStockDatabase(drive_, NumberedItems({3}), {.IndexByType = false});

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(Today(), 100, {})));
  const std::string zeros = "          0.00         0.00        0.00         0.00         0.00          0.00\r\n";
  EXPECT_TRUE(SameBytes(run.Printer, "\x1b\x0f" + PageHeader(1, Today()) + "\x1b\x0f\x1b" "A\x08" + kHyphenRule +
                                         "\r\nGroup:" + std::string(31, ' ') + zeros + kHyphenRule +
                                         "\r\nGrand Totl:" + std::string(26, ' ') + zeros + kEqualsRule +
                                         "\r\nTotal Adjustment Quantity:      0.00\r\n\r\n\r\n\r\n"));
}

// ---------------------------------------------------------------------------
// Pages and groups

struct PageCase {
  const char* name;
  std::vector<int> groups;  // items per group
  const char* keys;         // the answer to the page-length question
  int linesPerPage;
  std::vector<int> itemsPerPage;
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class PhysicalPagesTest : public PhysicalTest, public testing::WithParamInterface<PageCase> {};

TEST_P(PhysicalPagesTest, BreaksPagesByCountedLines) {
  const PageCase& c = GetParam();
  const std::vector<StockItem> items = NumberedItems(c.groups);
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run(c.keys);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(Today(), c.linesPerPage, items)));
  const std::vector<std::string> pages = Pages(run.Printer);
  std::vector<int> itemsPerPage;
  for (const std::string& page : pages) itemsPerPage.push_back(ItemLinesIn(page));
  EXPECT_EQ(itemsPerPage, c.itemsPerPage);
  // The grand total closes the last page.
  EXPECT_EQ(Count(run.Printer, "Grand Totl:"), 1u);
  EXPECT_NE(pages.back().find("Grand Totl:"), std::string::npos);
  EXPECT_EQ(Count(run.Printer, "Group:"), c.groups.size());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PhysicalPagesTest,
    testing::Values(
        // The first page holds one counted line less than the others.
        PageCase{"OneGroupOf250", {250}, "\n", 100, {99, 100, 51}},
        PageCase{"TwoGroupsOfTen", {10, 10}, "100\n", 100, {20}},
        // A break right after the last item: footer and grand total on a page of their own.
        PageCase{"BreakAfterLastItem", {99}, "100\n", 100, {99, 0}},
        // A break right after BOLTS' last item: its footer opens page 2; the
        // footers' 3 lines then push CABLE's first item past the break.
        PageCase{"FooterOpensPage", {9, 5, 3}, "10\n", 10, {9, 6, 2}},
        PageCase{"PageLengthTwo", {2, 1}, "2\n", 2, {1, 2, 0}},
        // Every item followed by a form feed and a fresh header; pages reach 13.
        PageCase{"PageLengthOne", {5, 4, 3}, "1\n", 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}},
        PageCase{"PageLengthZero", {3, 2}, "0\n", 0, {1, 1, 1, 1, 1, 0}},
        PageCase{"NegativePageLength", {3, 2}, "-7\n", -7, {1, 1, 1, 1, 1, 0}},
        PageCase{"LargestPageLength", {4, 1}, "32767\n", 32767, {5}}),
    [](const testing::TestParamInfo<PageCase>& p) { return std::string(p.param.name); });

TEST_F(PhysicalTest, GroupFooterStandsDirectlyUnderTheNewPageHeader) {
  WriteStockDatabase(drive_, NumberedItems({9, 5, 3}));

  const ReportRun run = Run("10\n");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_NE(run.Printer.find("\r\r\n\f" + PageHeader(2, Today()) + kHyphenRule + "\r\nGroup:              BOLTS   "),
            std::string::npos)
      << Visible(run.Printer);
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
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(Today(), 100, items)));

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
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(Today(), 100, items)));
  EXPECT_NE(run.Printer.find("2.00   PCS\r\r\nB7     Net Adjustment qty:     12.50 PCS\r\n"), std::string::npos)
      << Visible(run.Printer);
  EXPECT_NE(run.Printer.find("\r\r\nK30     Net Adjustment qty:      7.50 EA\r\n"), std::string::npos);
  EXPECT_NE(run.Printer.find("\r\r\nZERO     Net Adjustment qty:      0.00 EA\r\n"), std::string::npos);
  EXPECT_NE(run.Printer.find("\r\r\nNEG     Net Adjustment qty:     -2.25 \r\n"), std::string::npos);
  EXPECT_EQ(run.Printer.find("LOW     Net"), std::string::npos);
  EXPECT_EQ(Count(run.Printer, "Net Adjustment qty:"), 5u);
  // 7.5 + 12.5 + 0 - 2.25 + 0.5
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
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(Today(), 100, items)));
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

// ---------------------------------------------------------------------------
// The date

struct DateCase {
  const char* now;
  const char* date;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.now; }

class PhysicalDateTest : public PhysicalTest, public testing::WithParamInterface<DateCase> {};

TEST_P(PhysicalDateTest, HeaderCarriesDayMonthNameAndYear) {
  if (!testing_support::FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";

  const ReportRun run = Run("\n", {"C"}, GetParam().now);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(GetParam().date, 100, {}, false)));
  EXPECT_NE(run.Printer.find("\r\nDate:" + std::string(GetParam().date) + "\r\n-"), std::string::npos)
      << Visible(run.Printer);
}

INSTANTIATE_TEST_SUITE_P(Dates, PhysicalDateTest,
                         testing::Values(DateCase{"1988-03-07 10:00:00", "7Mar1988"},
                                         DateCase{"1988-01-01 10:00:00", "1Jan1988"},
                                         DateCase{"1987-12-25 10:00:00", "25Dec1987"},
                                         DateCase{"2003-10-31 10:00:00", "31Oct2003"}),
                         [](const testing::TestParamInfo<DateCase>& p) { return std::string(p.param.date); });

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
  const char* name;
  std::string keys;
  int value;  // the page length the report is printed with
};

void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

class PhysicalFieldTest : public PhysicalTest, public testing::WithParamInterface<FieldCase> {};

TEST_P(PhysicalFieldTest, PageLengthQuestionTakesAWholeNumber) {
  // 35 items: a page length of 30 breaks the page once, 100 not at all.
  const std::vector<StockItem> items = NumberedItems({20, 15});
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run(GetParam().keys);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedReportFor(Today(), GetParam().value, items)));
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u) << run.Screen;
  // The value accepted, right-aligned in columns 42-45.
  EXPECT_EQ(rows[4].substr(0, 45), kLabelRows[0] + "  " + RightAligned(std::to_string(GetParam().value), 4));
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
    [](const testing::TestParamInfo<FieldCase>& p) { return std::string(p.param.name); });

struct ProgressCase {
  const char* name;
  std::vector<int> groups;
  const char* keys;
  int linesPerPage;
  Progress last;  // what the screen shows after the last item
};

void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }

class PhysicalProgressTest : public PhysicalTest, public testing::WithParamInterface<ProgressCase> {};

TEST_P(PhysicalProgressTest, ScreenKeepsTheLastItemsProgress) {
  const ProgressCase& c = GetParam();
  const std::vector<StockItem> items = NumberedItems(c.groups);
  WriteStockDatabase(drive_, items);
  ExpectedReport expected(Today(), c.linesPerPage);
  for (const StockItem& item : items) expected.Add(item);
  ASSERT_EQ(expected.LastProgress().LineCount, c.last.LineCount);
  ASSERT_EQ(expected.LastProgress().Page, c.last.Page);

  const ReportRun run = Run(c.keys);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, expected.Finished()));
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u) << run.Screen;
  EXPECT_EQ(rows[5], kLabelRows[1] + "  " + RightAligned(std::to_string(c.last.LineCount), 5));
  EXPECT_EQ(rows[6], kLabelRows[2] + "  " + RightAligned(std::to_string(c.last.Page), 5));
  EXPECT_EQ(rows[7], kLabelRows[3] + "  " + RightAligned(c.last.Type, 8));
  EXPECT_EQ(rows[8], kLabelRows[4] + "  " + RightAligned(std::to_string(c.last.Printed), 5));
  EXPECT_EQ(rows[23], RightAligned(std::to_string(c.last.LineCount), 5));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PhysicalProgressTest,
    testing::Values(
        // 1..10 for BOLTS, 14..23 for CABLE: 3 added at the group change
        ProgressCase{"TwoGroupsOfTen", {10, 10}, "\n", 100, {23, 1, "CABLE", 20}},
        ProgressCase{"OneGroupOf250", {250}, "\n", 100, {50, 3, "BOLTS", 250}},
        // shown before the page break that follows the item
        ProgressCase{"PageLengthOne", {2, 1}, "1\n", 1, {3, 3, "CABLE", 3}},
        ProgressCase{"TypeOfEightLetters", {1, 1, 1}, "\n", 100, {9, 1, "FASTENER", 3}}),
    [](const testing::TestParamInfo<ProgressCase>& p) { return std::string(p.param.name); });

// ---------------------------------------------------------------------------
// Start-up and ends other than the normal one

TEST_F(PhysicalTest, WithoutArgumentShowsUsageAndTouchesNoStockFile) {
  const ReportRun run = Run("\n", {});

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  std::vector<std::string> expected(25);
  expected[0] = "Usage:  PHYSICAL <follow by drive letter where you keep your data>";
  expected[1] = "Example: type in       PHYSICAL C <return>";
  expected[2] = "Meaning: Start the program from drive C";
  expected[3] = "Example: type in       PHYSICAL B <return>";
  expected[4] = "Meaning: Start the program from drive B";
  EXPECT_EQ(run.ScreenRows(), expected);
  EXPECT_EQ(Visible(run.Printer), "");
  for (const char* name : kStockFiles) {
    EXPECT_FALSE(FileExists(work_ + "/" + name)) << name;
    EXPECT_FALSE(FileExists(drive_ + "/" + name)) << name;
  }
}

TEST_F(PhysicalTest, IndexEntryPastTheEndOfTheDataFileEndsInTheFatalReport) {
  const std::vector<StockItem> items = {
      {.Code = "A1", .Description = "First", .Type = "T", .Unit = "EA", .OnHand = {Qty(1)}},
      {.Code = "C3", .Description = "Third", .Type = "T", .Unit = "EA", .OnHand = {Qty(3)}},
  };
  WriteStockDatabase(drive_, items);
  // Records 2 (A1) and 1 (C3); between them the type index names record 5.
  const std::vector<fixture::Entry> types = {{"T", 2}, {"T", 5}, {"T", 1}};
  fixture::WriteIndexTree(drive_ + "/typex.idx", 8, types);
  std::vector<std::string> before;
  for (const char* name : kStockFiles) before.push_back(Snapshot(name));

  const ReportRun run = Run("\n");

  EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
  const std::string report = ReadFile(drive_ + "/RECSTOR.ERR");
  const size_t firstEnd = report.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos) << Visible(report);
  EXPECT_EQ(report.rfind("Record Store Fatal Error generated at  ", 0), 0u) << Visible(report);
  if (testing_support::FakeTimeAvailable()) {
    // The clock starts at 10:00:00 on 7 March 1988 and runs on.
    EXPECT_TRUE(std::regex_match(report.substr(0, firstEnd),
                                 std::regex("Record Store Fatal Error generated at  10:0:[0-9]+ 3/7/1988")))
        << Visible(report);
  }
  EXPECT_EQ(Visible(report.substr(firstEnd)),
            Visible("\r\n\r\nError 100: Check the disk and the data files for damage or mismatch.\r\n\r\n"
                    "File: stockdat.dta\r\nRecord: 5\r\n"));
  // No close: not even a header is rewritten.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(Snapshot(kStockFiles[i]), before[i]) << kStockFiles[i];
  // What reached the printer is at most the report up to the first item.
  ExpectedReport printed(Today(), 100);
  printed.Add(items[0]);
  EXPECT_EQ(printed.Unfinished().rfind(run.Printer, 0), 0u) << Visible(run.Printer);
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[19].find("100: Check the disk and the data files for damage or mismatch."), std::string::npos)
      << rows[19];
}

}  // namespace
