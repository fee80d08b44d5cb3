// The inventory listing program run as a user runs it: a drive letter on the
// command line, a database in that drive's directory, keys on standard input
// and the printer captured in a file. The printed bytes are compared whole
// with golden printouts of fixed databases (golden/*.txt), printed under a
// pinned clock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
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
#include "tools/fixture/fixture_header_record.h"
#include "tools/fixture/fixture_real48.h"
#include "tools/fixture/index_file.h"
#include "tools/fixture/stock_writer.h"

namespace {

using testing_support::DateCase;
using testing_support::FileExists;
using testing_support::HasOldModificationTime;
using testing_support::PrintTo;
using testing_support::ReadFile;
using testing_support::ReportRun;
using testing_support::RunOptions;
using testing_support::SetOldModificationTime;
using testing_support::Visible;
using testing_support::WriteFile;

namespace fs = std::filesystem;

using namespace testing_support::programs;

// The two belong together: the program prints this clock as day, month and two-digit year.
// PrintedAsGolden also uses kFakeDate as the text to exchange in the golden files, so a change
// here needs both constants and the golden files changed together.
constexpr char kFakeNow[] = "1987-03-05 10:00:00";
constexpr char kFakeDate[] = "05/03/87";

using fixture::kStockFiles;
using fixture::Qty;
using fixture::StockFile;
using fixture::StockItem;
using fixture::WriteStockDatabase;

// Same order as kStockFiles, because StockFilesIn reports names in that order and the vectors are
// compared element by element.
const std::vector<std::string> kAllStockFiles{"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

// The file a create makes: the header record of a file without records.
std::string NewFileBytes(uint16_t recordLength) {
  // With no fields given, the header describes an empty file. The first-run test also expects each
  // created file to be exactly one record long, so this one record is the whole file.
  const std::vector<uint8_t> header = fixture::MakeHeaderRecord(recordLength, {});
  return {header.begin(), header.end()};
}

// Returns the names in the order of kStockFiles, and an empty vector when there are none.
// Comparing the whole result therefore catches a missing stock file as well as one that should not
// be there; files with other names go unnoticed.
std::vector<std::string> StockFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const StockFile& f : kStockFiles) {
    if (FileExists(dir + "/" + f.Name)) found.push_back(f.Name);
  }
  return found;
}

// Tests put a database into drive_, run the program once and then look at the printer, the screen
// and the files. work_ is the program's working directory, where stock files land when the
// argument selects no drive, so several tests check that it stays empty.
class QuendixTest : public testing_support::ReportProgramTest {
 protected:
  QuendixTest() : ReportProgramTest(kQuendix) {}

  // Pins the clock to kFakeNow. A test that needs another date has to call RunWithDriveC itself,
  // as QuendixScreenTest does.
  ReportRun Run(std::vector<std::string> args, std::string keys,
                const std::vector<std::pair<std::string, std::string>>& env = {}) const {
    return RunWithDriveC(std::move(args), std::move(keys), kFakeNow, env);
  }

  // The date the listing must carry.
  static std::string Today() {
    // Where the clock cannot be pinned the program prints the real date, so the expected text is
    // built from the real clock in the same form. tm_mon counts from 0 and tm_year from 1900: 31
    // December 2005 is held as 31, 11 and 105 and becomes 31/12/05.
    if (testing_support::FakeTimeAvailable()) return kFakeDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
    return text;
  }

  // Holds the whole file, so that a copy taken before a run and one taken after it show any
  // changed byte.
  std::string Snapshot(const StockFile& f) const { return ReadFile(drive_ + "/" + f.Name); }

  // The printer bytes are those of the golden file `name`, its date being
  // today's.
  static testing::AssertionResult PrintedAsGolden(const std::string& printed, const std::string& name,
                                                  const std::string& date = Today()) {
    // The golden files carry kFakeDate. When another date is expected, this pair tells
    // MatchesGolden what to exchange for it; when the date is kFakeDate itself, an empty list is
    // passed and the golden file is compared as it stands.
    const std::vector<std::pair<std::string, std::string>> dated = {{kFakeDate, date}};
    return testing_support::MatchesGolden(printed, std::string(STOCK_GOLDEN_DIR "/") + name + ".txt",
                                          date == kFakeDate ? decltype(dated){} : dated);
  }
};

// ---------------------------------------------------------------------------

TEST_F(QuendixTest, FirstRunCreatesEmptyStockFilesAndPrintsAnEmptyListing) {
  // drive_ holds no stock files at this point, so the program has to create them before it can
  // list anything. The key T only gets it past the prompt.
  const ReportRun run = Run({"C"}, "T");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "empty"));
  for (const StockFile& f : kStockFiles) {
    SCOPED_TRACE(f.Name);
    EXPECT_EQ(fs::file_size(drive_ + "/" + f.Name), f.RecordLength);
    EXPECT_EQ(Visible(Snapshot(f)), Visible(NewFileBytes(f.RecordLength)));
  }
  EXPECT_EQ(StockFilesIn(work_), std::vector<std::string>{});
}

TEST_F(QuendixTest, EmptyDatabasePrintsHeaderAndClosingRuleAndWritesNoStockFile) {
  fixture::WriteStockDatabase(drive_, {});
  std::vector<std::string> before;
  for (const StockFile& f : kStockFiles) {
    before.push_back(Snapshot(f));
    // If rewriting the header left these bytes as they are, the comparison after the run could not
    // tell a rewrite from no write at all. The fixture must therefore start with a header that a
    // rewrite would change.
    ASSERT_NE(before.back(), fixture::AfterHeaderRewrite(before.back(), f.RecordLength)) << "a rewrite must show";
    // Catches a write that puts back the same bytes, which comparing contents would miss. It has
    // to be set before the run.
    SetOldModificationTime(drive_ + "/" + f.Name);
  }

  const ReportRun run = Run({"C"}, "D");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "empty"));
  for (size_t i = 0; i < std::size(kStockFiles); ++i) {
    SCOPED_TRACE(kStockFiles[i].Name);
    EXPECT_EQ(Visible(Snapshot(kStockFiles[i])), Visible(before[i]));
    EXPECT_TRUE(HasOldModificationTime(drive_ + "/" + kStockFiles[i].Name));
  }
}

// --- pages

std::vector<StockItem> NumberedItems(int count) {
  // Numbers start at 1, and the other fields follow from the number: item 8 is S8, "Item number
  // 8", type T1, unit BOX, quantity 8. ItemLinesIn counts lines by the words "Item number ", so
  // the description must keep them.
  std::vector<StockItem> items;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    items.push_back({.Code = "S" + n, .Description = "Item number " + n, .Type = "T" + std::to_string(i % 7),
                     .Unit = i % 2 ? "EA" : "BOX", .OnHand = {Qty(i)}});
  }
  return items;
}

int ItemLinesIn(const std::string& page) {
  int count = 0;
  // Stepping on by one character after a match keeps find from returning the same place again.
  // Each item line holds the searched words once, so matches equal lines.
  for (size_t at = 0; (at = page.find("Item number ", at)) != std::string::npos; ++at) ++count;
  return count;
}

// ItemsPerPage has one entry for each printed page, including a 0 for a last page that carries no
// item. LastPageLabel is ten characters long, the number right-aligned, and the test relies on
// that length.
struct PageCase {
  int Items;
  std::vector<int> ItemsPerPage;
  const char* LastPageLabel;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PageCase. It makes failure messages name the case by its item count.
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.Items << " items"; }

class QuendixPagesTest : public QuendixTest, public testing::WithParamInterface<PageCase> {};

TEST_P(QuendixPagesTest, BreaksThePageAfterEvery55thLine) {
  WriteStockDatabase(drive_, NumberedItems(GetParam().Items));

  const ReportRun run = Run({"C"}, "C");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "pages_" + std::to_string(GetParam().Items)));
  const std::vector<std::string> pages = testing_support::PrintedPages(run.Printer);
  std::vector<int> itemsPerPage;
  for (const std::string& page : pages) itemsPerPage.push_back(ItemLinesIn(page));
  EXPECT_EQ(itemsPerPage, GetParam().ItemsPerPage);
  std::string last = pages.back();
  // The first page has the report's heading before its page label, while later pages begin with
  // the label. Only when the first page is also the last must the text before the label be cut
  // off.
  if (pages.size() == 1) last = last.substr(last.find("Page:"));
  // Eleven characters are the ten of the label and the line end after it, so a longer number or
  // trailing text would fail.
  EXPECT_EQ(last.substr(0, 11), std::string(GetParam().LastPageLabel) + "\n");
}

// A page holds 55 item lines; the closing rule needs none of its own. 606
// items reach page 12, the first label of two digits.
static_assert((606 - 1) / 55 + 1 == 12);
// The page breaks as soon as the 55th line is printed, whether or not another item follows. So 55
// items give a second page with no items and 110 give a third, while 54 stay on one page. Each
// count needs its own golden file, pages_ followed by the number.
INSTANTIATE_TEST_SUITE_P(ItemCounts, QuendixPagesTest,
                         testing::Values(PageCase{1, {1}, "Page:    1"}, PageCase{54, {54}, "Page:    1"},
                                         PageCase{55, {55, 0}, "Page:    2"}, PageCase{56, {55, 1}, "Page:    2"},
                                         PageCase{110, {55, 55, 0}, "Page:    3"},
                                         PageCase{111, {55, 55, 1}, "Page:    3"},
                                         PageCase{606, {55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 55, 1}, "Page:   12"}),
                         [](const testing::TestParamInfo<PageCase>& p) {
                           return std::to_string(p.param.Items) + "Items";
                         });

// --- index orders

// Seven items whose three indexes each list them in another order. Every
// index has entries in inner pages and equal keys; where keys are equal the
// tree decides, not the record number.
const std::vector<StockItem> kOrderItems = {
    {.Code = "A100", .Description = "Washer flat", .Type = "HW", .Unit = "BOX", .OnHand = {Qty(10)}},  // record 1
    {.Code = "B200", .Description = "Bolt hex", .Type = "FAST", .Unit = "EA", .OnHand = {Qty(20)}},    // 2
    {.Code = "C300", .Description = "Nut", .Type = "FAST", .Unit = "EA", .OnHand = {Qty(30)}},         // 3
    {.Code = "D400", .Description = "Anchor", .Type = "HW", .Unit = "PCS", .OnHand = {Qty(40)}},       // 4
    {.Code = "E500", .Description = "Bolt hex", .Type = "TOOL", .Unit = "EA", .OnHand = {Qty(50)}},    // 5
    {.Code = "C300", .Description = "Screw", .Type = "FAST", .Unit = "KG", .OnHand = {Qty(6.5)}},      // 6
    {.Code = "F600", .Description = "Drill", .Type = "TOOL", .Unit = "EA", .OnHand = {Qty(70.25)}},    // 7
};

// The orders the golden printouts show: code 1 2 6 3 4 5 7, description
// 4 5 2 7 3 6 1, type 2 3 6 1 4 5 7 (by record).
void WriteOrderDatabase(const std::string& dir) {
  // Record numbers are positions in kOrderItems counted from 1, and the index pages below refer to
  // them. Reordering or inserting items there means renumbering the entries of all three trees.
  fixture::WriteStockDataFile(dir, kOrderItems);
  using fixture::IndexPage;
  // Root page 3: [A100 B200] C300(6) [C300(3) D400] E500 [F600]
  const std::vector<IndexPage> codes = {
      {.Number = 3, .FirstChild = 1, .Items = {{.RecordNumber = 6, .ChildPage = 2, .Key = "C300"},
                                               {.RecordNumber = 5, .ChildPage = 4, .Key = "E500"}}},
      {.Number = 1, .Items = {{.RecordNumber = 1, .Key = "A100"}, {.RecordNumber = 2, .Key = "B200"}}},
      {.Number = 2, .Items = {{.RecordNumber = 3, .Key = "C300"}, {.RecordNumber = 4, .Key = "D400"}}},
      {.Number = 4, .Items = {{.RecordNumber = 7, .Key = "F600"}}},
  };
  // One header serves all three indexes, so RootPage must be right before each WriteIndexFile
  // call: 3 for the codes, then 1 for the descriptions and the types.
  fixture::HeaderFields header = fixture::kUsedHeader;
  header.RootPage = 3;
  // A tree is read by taking FirstChild first, then each entry followed by its ChildPage. Here
  // that is page 1 (records 1, 2), entry 6, page 2 (3, 4), entry 5, page 4 (7), which gives 1 2 6
  // 3 4 5 7. The two C300 entries are in the order 6, 3, so a program that sorted equal keys by
  // record number would fail.
  fixture::WriteIndexFile(dir + "/codex.idx", 9, codes, header);

  // Root page 1: [Anchor, Bolt hex(5), Bolt hex(2)] Drill [Nut Screw Washer flat]
  const std::vector<IndexPage> descriptions = {
      {.Number = 1, .FirstChild = 2, .Items = {{.RecordNumber = 7, .ChildPage = 3, .Key = "Drill"}}},
      {.Number = 2,
       .Items = {{.RecordNumber = 4, .Key = "Anchor"},
                 {.RecordNumber = 5, .Key = "Bolt hex"},
                 {.RecordNumber = 2, .Key = "Bolt hex"}}},
      {.Number = 3,
       .Items = {{.RecordNumber = 3, .Key = "Nut"},
                 {.RecordNumber = 6, .Key = "Screw"},
                 {.RecordNumber = 1, .Key = "Washer flat"}}},
  };
  header.RootPage = 1;
  // Read in the same way: page 2 gives 4 5 2, the root entry 7, page 3 gives 3 6 1. The equal keys
  // "Bolt hex" again stand against the order of their record numbers.
  fixture::WriteIndexFile(dir + "/descx.idx", 30, descriptions, header);

  // Three levels. Root page 1: [page 2: [FAST(2) FAST(3)] FAST(6)] HW(1) [HW(4) TOOL(5) TOOL(7)]
  const std::vector<IndexPage> types = {
      {.Number = 1, .FirstChild = 2, .Items = {{.RecordNumber = 1, .ChildPage = 4, .Key = "HW"}}},
      {.Number = 2, .FirstChild = 3, .Items = {{.RecordNumber = 6, .Key = "FAST"}}},
      {.Number = 3, .Items = {{.RecordNumber = 2, .Key = "FAST"}, {.RecordNumber = 3, .Key = "FAST"}}},
      {.Number = 4,
       .Items = {{.RecordNumber = 4, .Key = "HW"},
                 {.RecordNumber = 5, .Key = "TOOL"},
                 {.RecordNumber = 7, .Key = "TOOL"}}},
  };
  // The root is still page 1 from the descriptions. The walk goes down two levels before its first
  // entry: page 3 gives 2 3, page 2 then 6, the root 1, page 4 gives 4 5 7. The entry for record 6
  // has no ChildPage, so the walk must climb back to the root after it.
  fixture::WriteIndexFile(dir + "/typex.idx", 8, types, header);
}

// Keys is the whole standard input of the run, and Golden is the golden file's name without
// directory and ending.
struct OrderCase {
  const char* Name;
  const char* Keys;
  const char* Golden;
};

class QuendixOrderTest : public QuendixTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(QuendixOrderTest, ListsItemsInTheOrderOfTheChosenIndex) {
  WriteOrderDatabase(drive_);

  const ReportRun run = Run({"C"}, GetParam().Keys);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, GetParam().Golden));
}

// Both cases of a letter must give the same printout. In "OtherKeysThenc" the literal is split
// before the c because a hexadecimal escape takes in every hex digit that follows, and c is one;
// the T after \x1b is not, so that literal needs no split.
INSTANTIATE_TEST_SUITE_P(
    Keys, QuendixOrderTest,
    testing::Values(OrderCase{"T", "T", "order_type"}, OrderCase{"t", "t", "order_type"},
                    OrderCase{"C", "C", "order_code"}, OrderCase{"c", "c", "order_code"},
                    OrderCase{"D", "D", "order_description"}, OrderCase{"d", "d", "order_description"},
                    // Other keys before the choice are ignored; keys after it are not read.
                    OrderCase{"OtherKeysThenT", "x1\n\x1bT", "order_type"},
                    OrderCase{"OtherKeysThenc", "\r ?Zq\x7f" "c", "order_code"},
                    OrderCase{"FirstChoiceCounts", "dTC", "order_description"}),
    testing_support::CaseName());

// --- item lines

TEST_F(QuendixTest, ItemLineFieldsAtTheirWidths) {
  const std::vector<StockItem> items = {
      {.Code = "ABC", .Description = "Hex bolt", .Type = "FAST", .Unit = "EA", .OnHand = {Qty(-12.5)}},
      // every field at its full length: each fills its column exactly
      {.Code = "ABCDEFGHI", .Description = "Description of thirty letters.", .Type = "TYPEXXXX", .Unit = "GROSS",
       .OnHand = {Qty(1)}},
      // empty texts print as blanks; a zero quantity as 0.00
      {},
      // a unit longer than its column is printed whole
      {.Code = "Z9", .Description = "Cable", .Type = "ELEC", .Unit = "METRES", .OnHand = {Qty(2.5)}},
  };
  // Guards the claim that the description fills its column: a shorter text would leave blanks
  // before the type and no longer test the full width.
  ASSERT_EQ(items[1].Description.size(), 30u);
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run({"C"}, "C");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "item_lines"));
  // The line end in front ties the match to the start of a line, so the blanks before ABC count
  // too. Code, type, quantity and unit are right-aligned and the description is left-aligned. The
  // item with empty texts stays third although its code would sort first: the expected text relies
  // on the written index keeping the order of `items`.
  EXPECT_NE(run.Printer.find("\n      ABC  Hex bolt                          FAST        -12.50    EA\n"
                             "ABCDEFGHI  Description of thirty letters.TYPEXXXX          1.00 GROSS\n"
                             "                                                           0.00      \n"
                             "       Z9  Cable                             ELEC          2.50 METRES\n"),
            std::string::npos)
      << Visible(run.Printer);
}

// Item goes into the database, and its description is later used to find its line in the printout,
// so descriptions must differ between cases.
struct OnHandCase {
  StockItem Item;
  const char* Printed;  // the on-hand quantity as the listing shows it
};

TEST_F(QuendixTest, OnHandIsTheSumOfTheTenParts) {
  std::vector<fixture::Real48> powers;
  // Ten different powers of two, 1 to 512, add up to 1023, and no other choice of parts does. A
  // part left out shows in the total: without the fifth, 16, it would be 1007.
  for (int i = 0; i < 10; ++i) powers.push_back(Qty(1 << i));
  std::vector<fixture::Real48> ends(10, fixture::Real48{});
  ends[0] = Qty(1.25);
  ends[4] = fixture::Real48FromFields(0, 0x7FFFFFFFFF, false);  // exponent 0: zero whatever the mantissa
  // Together with the 1.25 in the first place this makes 3.75. A loop that stopped one part early
  // or started one late would print 1.25 or 2.50.
  ends[9] = Qty(2.5);
  std::vector<fixture::Real48> negative(10, fixture::Real48{});
  negative[2] = Qty(100);
  // 100 - 112.5 is -12.5, so the sum changes sign on the way.
  negative[7] = Qty(-112.5);

  auto sum = [](const char* code, const char* description, std::vector<fixture::Real48> parts) {
    return StockItem{.Code = code, .Description = description, .Type = "SUM", .Unit = "EA", .OnHand = parts};
  };
  // Small values round to two decimals away from zero at half a cent, and a negative value that
  // rounds to nothing keeps its sign. Large ones show eleven significant digits: 12345678901.5
  // becomes 12345678902, and in 123456789012.345 the twelfth digit is printed as 0.
  const std::vector<OnHandCase> cases = {
      {sum("P1", "Every part counts", powers), "1023.00"},
      {sum("P2", "First and last part", ends), "3.75"},
      {sum("P3", "Negative total", negative), "-12.50"},
      {sum("P4", "Rounds to minus zero", {Qty(-0.004)}), "-0.00"},
      {sum("P5", "Half a cent", {Qty(0.005)}), "0.01"},
      {sum("P6", "Negative half a cent", {Qty(-0.005)}), "-0.01"},
      // wider than the column: the rest of the line moves right
      {sum("P7", "Eleven digits", {Qty(12345678901.5)}), "12345678902.00"},
      {sum("P8", "Twelve digits", {Qty(123456789012.345)}), "123456789010.00"},
      {sum("P9", "Negative ten digits", {Qty(-1234567890)}), "-1234567890.00"},
  };
  std::vector<StockItem> items;
  for (const OnHandCase& c : cases) items.push_back(c.Item);
  WriteStockDatabase(drive_, items);

  const ReportRun run = Run({"C"}, "T");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "on_hand_sums"));
  for (const OnHandCase& c : cases) {
    // The blanks around the description belong to the line's layout and keep the search from
    // matching inside a longer text.
    const size_t at = run.Printer.find("  " + c.Item.Description + " ");
    ASSERT_NE(at, std::string::npos) << c.Item.Code;
    const std::string line = run.Printer.substr(at, run.Printer.find('\n', at) - at);
    // The blanks on both sides make the number match as a whole: 3.75 is not found in 13.75 or
    // -3.75. They also require a gap before a quantity that is wider than its column.
    EXPECT_NE(line.find(" " + std::string(c.Printed) + " "), std::string::npos) << line;
  }
}

// --- start-up

TEST_F(QuendixTest, WithoutArgumentShowsUsageAndTouchesNoStockFile) {
  // The old contents make it visible if the program empties or writes the printer file, which an
  // absent or empty file would not show.
  WriteFile(scratch_.File("printer.out"), "left from before\n");
  RunOptions options;
  options.WorkingDirectory = work_;
  options.Env = {{"STOCK_DRIVE_C", drive_}, {"STOCK_LPT1", scratch_.File("printer.out")}};
  // A valid choice is waiting on standard input, so a program that went on after the usage would
  // produce a listing and stock files instead of merely running out of input.
  options.Input = "T";

  const ReportRun run = testing_support::RunReport(kQuendix, options, scratch_.Path());

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_EQ(run.ScreenRows(),
            testing_support::ScreenOf({"Usage:   QUENDIX <follow by drive letter where you keep your data>",
                                       "Example: type in       QUENDIX C <return>",
                                       "Meaning: Start the program and use data file from drive C",
                                       "Example: type in       QUENDIX B <return>",
                                       "Meaning: Start the program and use data file from drive B"}));
  // The usage is shown before the printer is opened: its file is left as
  // it was.
  EXPECT_EQ(Visible(run.Printer), "left from before\\x0A");
  EXPECT_EQ(StockFilesIn(work_), std::vector<std::string>{});
  EXPECT_EQ(StockFilesIn(drive_), std::vector<std::string>{});
}

// ExpectedDir names the one directory under scratch_ that must receive all four stock files; the
// other two must receive none.
struct DriveCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* ExpectedDir;  // "work", "drivec" or "driveb"
};

class QuendixDriveTest : public QuendixTest, public testing::WithParamInterface<DriveCase> {};

TEST_P(QuendixDriveTest, OpensTheStockFilesOnTheSelectedDrive) {
  // Made before the run so that drive B has a directory to stand for. Drive A is given none, which
  // the case DriveWithoutDirectory depends on.
  fs::create_directory(scratch_.File("driveb"));
  const ReportRun run = Run(GetParam().Args, "T", {{"STOCK_DRIVE_B", scratch_.File("driveb")}});

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "empty"));
  // Looking into all three directories also catches files that are spread over two of them or
  // created twice.
  for (const char* dir : {"work", "drivec", "driveb"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(StockFilesIn(scratch_.File(dir)),
              std::string(dir) == GetParam().ExpectedDir ? kAllStockFiles : std::vector<std::string>{});
  }
}

// Only a single letter, in either case, whose drive has a directory moves the files. "B:" and "cc"
// are two characters long and so select nothing, although they begin with a valid letter; the
// files then go to the working directory.
INSTANTIATE_TEST_SUITE_P(
    Arguments, QuendixDriveTest,
    testing::Values(DriveCase{"UpperC", {"C"}, "drivec"}, DriveCase{"LowerC", {"c"}, "drivec"},
                    DriveCase{"UpperB", {"B"}, "driveb"}, DriveCase{"LowerB", {"b"}, "driveb"},
                    DriveCase{"LetterWithColon", {"B:"}, "work"}, DriveCase{"CWithColon", {"C:"}, "work"},
                    DriveCase{"OtherLetter", {"d"}, "work"}, DriveCase{"LongerWord", {"cc"}, "work"},
                    // drive A stands for no directory here: it does not exist
                    DriveCase{"DriveWithoutDirectory", {"A"}, "work"}),
    testing_support::CaseName());

// --- ends other than the normal one

class QuendixInputEndsTest : public QuendixTest, public testing::WithParamInterface<const char*> {};

TEST_P(QuendixInputEndsTest, EndOfInputAtThePromptClosesTheFilesAndExits2) {
  WriteOrderDatabase(drive_);
  std::vector<std::string> before;
  for (const StockFile& f : kStockFiles) {
    before.push_back(Snapshot(f));
    ASSERT_NE(before.back(), fixture::AfterHeaderRewrite(before.back(), f.RecordLength)) << "a rewrite must show";
  }

  // The parameter is the entire input and contains none of the choice letters, so the program
  // reaches the end of input while still at the prompt.
  const ReportRun run = Run({"C"}, GetParam());

  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  EXPECT_NE(run.Process.Stderr.find("quendix: no index chosen (input ended)"), std::string::npos)
      << run.Process.Stderr;
  // Not even a page heading may be printed before an index has been chosen.
  EXPECT_EQ(Visible(run.Printer), "");
  for (size_t i = 0; i < std::size(kStockFiles); ++i) {
    SCOPED_TRACE(kStockFiles[i].Name);
    EXPECT_EQ(Visible(Snapshot(kStockFiles[i])), Visible(before[i]));
  }
  EXPECT_FALSE(FileExists(drive_ + "/RECSTOR.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, QuendixInputEndsTest, testing::Values("", "x1\n\x1b"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           // Only the first character decides the name. GoogleTest needs distinct
                           // names within a suite, so a further input that is not empty needs a
                           // name of its own here.
                           return p.param[0] == '\0' ? std::string("NoKeys") : std::string("OnlyOtherKeys");
                         });

// --- the screen

class QuendixScreenTest : public QuendixTest, public testing::WithParamInterface<DateCase> {};

TEST_P(QuendixScreenTest, BannerPromptAndProgressLineStayOnTheScreen) {
  WriteOrderDatabase(drive_);
  const bool pinned = testing_support::FakeTimeAvailable();

  // Goes round Run, which would pin the clock to kFakeNow instead of the date of this case.
  const ReportRun run = RunWithDriveC({"C"}, "D", GetParam().Now);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  const std::vector<std::string> rows = run.ScreenRows();
  // An assertion and not an expectation, because the rows are indexed up to 24 below.
  ASSERT_EQ(rows.size(), 25u) << run.Screen;
  EXPECT_EQ(rows[0].substr(0, 5), "Date:");
  EXPECT_EQ(rows[1], "                  Inventory Listing Report");
  // rows[2]: the maker's notice
  EXPECT_EQ(rows[3], "");
  EXPECT_EQ(rows[4], "");
  EXPECT_EQ(rows[5], "             Please turn on your printer .........");
  EXPECT_EQ(rows[6], "             Index by type, code, or desc press (T,C or D)");
  EXPECT_EQ(rows[7], "Printing.... in processs .... wait...");
  for (size_t r = 8; r < 25; ++r) EXPECT_EQ(rows[r], "") << "row " << r + 1;
  // The same date on the screen and on the first page.
  const std::string screenDate = rows[0].substr(5);
  // Ten characters are the eight of the date and the line end, CR and LF. This holds for whatever
  // date the program saw, so it is checked even when the clock is not pinned.
  EXPECT_EQ(run.Printer.substr(0, 10), screenDate + "\r\n");

  // Skipping leaves the test here, so checks that do not need a known date must stay above this
  // line and those that do below it.
  if (!pinned) GTEST_SKIP() << "libfaketime is not installed: the date itself is not checked";
  EXPECT_EQ(rows[0], std::string("Date:") + GetParam().Date);
  // Same database and key as the case "D" of QuendixOrderTest, so its golden file serves again
  // with only the date exchanged.
  EXPECT_TRUE(PrintedAsGolden(run.Printer, "order_description", GetParam().Date));
}

// 31/12/05 would show day and month being swapped, and the years 2005 and 2000 show that two
// digits are printed with a leading zero, 05 and 00.
INSTANTIATE_TEST_SUITE_P(Dates, QuendixScreenTest,
                         testing::Values(DateCase{"1987-03-05 10:00:00", "05/03/87"},
                                         DateCase{"2005-12-31 10:00:00", "31/12/05"},
                                         DateCase{"2000-01-09 10:00:00", "09/01/00"}),
                         [](const testing::TestParamInfo<DateCase>& p) {
                           std::string name = std::string(p.param.Date);
                           // GoogleTest does not allow a slash in a test name, so 05/03/87 becomes
                           // Date_05_03_87.
                           for (char& c : name) c = c == '/' ? '_' : c;
                           return "Date_" + name;
                         });

}  // namespace
