// The inventory listing program run as a user runs it: a drive letter on the
// command line, a database in that drive's directory, keys on standard input
// and the printer captured in a file. The printed bytes are compared whole
// with a listing built here from the page layout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/report_bytes.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/index_file.h"
#include "tools/fixture/index_tree.h"
#include "tools/fixture/fixture_real48.h"
#include "tools/fixture/fixture_record_file.h"

namespace {

using fixture::EncodeReal48;
using fixture::Real48;
using testing_support::FileExists;
using testing_support::ReadFile;
using testing_support::ReportRun;
using testing_support::RunOptions;
using testing_support::SameBytes;
using testing_support::ScratchDir;
using testing_support::Visible;
using testing_support::WriteFile;

namespace fs = std::filesystem;

const std::string kQuendix = STOCK_BIN_DIR "/quendix";

constexpr char kFakeNow[] = "1987-03-05 10:00:00";
constexpr char kFakeDate[] = "05/03/87";

// ---------------------------------------------------------------------------
// The database

constexpr uint16_t kStockRecordLength = 1246;

struct StockFile {
  const char* name;
  int keyLength;         // -1: the data file
  uint16_t recordLength;
};

const StockFile kData{"stockdat.dta", -1, 1246};
const StockFile kCodes{"codex.idx", 9, 1013};
const StockFile kDescriptions{"descx.idx", 30, 2189};
const StockFile kTypes{"typex.idx", 8, 957};
const StockFile kStockFiles[] = {kData, kCodes, kDescriptions, kTypes};

struct Item {
  std::string Code;
  std::string Description;
  std::string Type;
  std::string Unit;
  std::vector<Real48> OnHand;  // parts 1, 2, ...; the rest are zero
  std::string Printed;         // the on-hand quantity as the listing shows it
};

// One stock record. Bytes the listing never reads hold junk, and the text
// fields carry junk after their text, so a program that reads beyond a
// length byte or from the wrong place shows it.
fixture::Record StockRecordOf(const Item& item) {
  fixture::Record r(kStockRecordLength, 0xA5);
  fixture::PutCountedString(r, 2, 9, item.Code, 'x');
  fixture::PutCountedString(r, 12, 30, item.Description, 'x');
  fixture::PutCountedString(r, 43, 8, item.Type, 'x');
  fixture::PutCountedString(r, 52, 12, item.Unit, 'x');
  std::fill(r.begin() + 690, r.begin() + 810, 0);  // no movements
  for (int i = 0; i < 10; ++i) {
    const Real48 part = i < static_cast<int>(item.OnHand.size()) ? item.OnHand[i] : Real48{};
    std::copy(part.begin(), part.end(), r.begin() + 978 + 6 * i);
  }
  return r;
}

// Headers as the maintaining program may leave them: a free chain, and
// bytes after the 14 header bytes that a close clears.
const fixture::HeaderFields kUsedHeader{.FreeHead = 9, .FreeCount = 0, .TailFill = 0x5A};

void WriteData(const std::string& dir, const std::vector<Item>& items) {
  std::vector<fixture::Record> records;
  for (const Item& item : items) records.push_back(StockRecordOf(item));
  fixture::WriteRecordFile(dir + "/stockdat.dta", kStockRecordLength, records, kUsedHeader);
}

// Items as records 1..n and all three indexes listing them in the given order.
void WriteDatabase(const std::string& dir, const std::vector<Item>& items) {
  WriteData(dir, items);
  std::vector<fixture::Entry> codes, descriptions, types;
  for (size_t i = 0; i < items.size(); ++i) {
    const int32_t record = static_cast<int32_t>(i) + 1;
    codes.push_back({items[i].Code, record});
    descriptions.push_back({items[i].Description, record});
    types.push_back({items[i].Type, record});
  }
  fixture::TreeOptions options{.Header = kUsedHeader};
  fixture::WriteIndexTree(dir + "/codex.idx", 9, codes, options);
  fixture::WriteIndexTree(dir + "/descx.idx", 30, descriptions, options);
  fixture::WriteIndexTree(dir + "/typex.idx", 8, types, options);
}

// The file a create makes: the header record of a file without records.
std::string NewFileBytes(uint16_t recordLength) {
  std::string bytes(recordLength, '\0');
  bytes.replace(0, 4, "\xFF\xFF\xFF\xFF");
  bytes[12] = static_cast<char>(recordLength & 0xFF);
  bytes[13] = static_cast<char>(recordLength >> 8);
  return bytes;
}

// What a normal close leaves of `before`: record 0 keeps its 14 header bytes
// and is zero after them; nothing else changes.
std::string AfterClose(std::string before, uint16_t recordLength) {
  std::fill(before.begin() + 14, before.begin() + recordLength, '\0');
  return before;
}

std::vector<std::string> StockFilesIn(const std::string& dir) {
  std::vector<std::string> found;
  for (const StockFile& f : kStockFiles) {
    if (FileExists(dir + "/" + f.name)) found.push_back(f.name);
  }
  return found;
}

const std::vector<std::string> kAllStockFiles{"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};

// ---------------------------------------------------------------------------
// The listing as it must come out of the printer

std::string RightAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

const std::string kRule(79, '-');
const std::string kColumnHeader = std::string("     Code") + "            Description          " + "  type  " +
                                  "    Onhand" + "  Unit";

std::string ItemLine(const Item& item) {
  return RightAligned(item.Code, 9) + "  " + LeftAligned(item.Description, 30) + RightAligned(item.Type, 8) +
         " " + RightAligned(item.Printed, 13) + " " + RightAligned(item.Unit, 5);
}

class ExpectedListing {
 public:
  explicit ExpectedListing(const std::string& date) {
    bytes_ = RightAligned(date, 8) + "\r\n";
    bytes_ += "\x1bW\x01";
    bytes_ += "   Inventory Stock Code Report\n";
    bytes_ += std::string("\x1bW\0", 3);  // no line end: the page label follows
    PageHeader();
  }

  void Add(const Item& item) {
    bytes_ += ItemLine(item) + "\n";
    if (++linesOnPage_ == 55) {
      bytes_ += "\f";
      ++page_;
      PageHeader();
      linesOnPage_ = 0;
    }
  }

  // Everything up to the last item line.
  const std::string& Unfinished() const { return bytes_; }
  std::string Finished() const { return bytes_ + kRule + "\n"; }

 private:
  void PageHeader() {
    bytes_ += "Page:" + RightAligned(std::to_string(page_), 5) + "\n";
    bytes_ += kColumnHeader + "\n";
    bytes_ += kRule + "\n";
  }

  std::string bytes_;
  int page_ = 1;
  int linesOnPage_ = 0;
};

std::string ExpectedFor(const std::string& date, const std::vector<Item>& items) {
  ExpectedListing listing(date);
  for (const Item& item : items) listing.Add(item);
  return listing.Finished();
}

// ---------------------------------------------------------------------------
// The error report file

const std::string kExplanation = "Check the disk and the data files for damage or mismatch.";

// RECSTOR.ERR from the end of its first line: an empty line, the error, an
// empty line, the file and the record.
std::string ReportAfterFirstLine(int code, const std::string& file, int record) {
  return "\r\n\r\nError " + std::to_string(code) + ": " + kExplanation + "\r\n\r\nFile: " + file + "\r\nRecord: " +
         std::to_string(record) + "\r\n";
}

void ExpectErrorReport(const std::string& path, int code, const std::string& file, int record) {
  ASSERT_TRUE(FileExists(path)) << path;
  const std::string report = ReadFile(path);
  const size_t firstEnd = report.find("\r\n");
  ASSERT_NE(firstEnd, std::string::npos) << Visible(report);
  const std::string first = report.substr(0, firstEnd);
  EXPECT_EQ(first.rfind("Record Store Fatal Error generated at  ", 0), 0u) << Visible(first);
  if (testing_support::FakeTimeAvailable()) {
    // The clock starts at 10:00:00 on 5 March 1987 and runs on.
    EXPECT_TRUE(std::regex_match(first, std::regex("Record Store Fatal Error generated at  10:0:[0-9]+ 3/5/1987")))
        << Visible(first);
  }
  EXPECT_EQ(Visible(report.substr(firstEnd)), Visible(ReportAfterFirstLine(code, file, record)));
}

// ---------------------------------------------------------------------------

class QuendixTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FileExists(kQuendix)) << kQuendix << " has not been built";
    fs::create_directory(drive_);
    fs::create_directory(work_);
  }

  // Runs quendix in the working directory `work_` with drive C standing for
  // `drive_`, under the pinned clock when it can be pinned.
  ReportRun Run(std::vector<std::string> args, std::string keys,
                std::vector<std::pair<std::string, std::string>> env = {}) {
    RunOptions options;
    options.Args = std::move(args);
    options.Input = std::move(keys);
    options.WorkingDirectory = work_;
    options.Env = {{"STOCK_DRIVE_C", drive_}};
    options.Env.insert(options.Env.end(), env.begin(), env.end());
    if (testing_support::FakeTimeAvailable()) options.FakeTime = kFakeNow;
    return testing_support::RunReport(kQuendix, options, scratch_.Path());
  }

  // The date the listing must carry.
  static std::string Today() {
    if (testing_support::FakeTimeAvailable()) return kFakeDate;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%02d", local.tm_mday, local.tm_mon + 1, local.tm_year % 100);
    return text;
  }

  std::string Snapshot(const StockFile& f) const { return ReadFile(drive_ + "/" + f.name); }

  ScratchDir scratch_;
  const std::string drive_ = scratch_.File("drivec");
  const std::string work_ = scratch_.File("work");
};

Real48 Qty(double value) { return EncodeReal48(value); }

// ---------------------------------------------------------------------------

TEST_F(QuendixTest, FirstRunCreatesEmptyStockFilesAndPrintsAnEmptyListing) {
  const ReportRun run = Run({"C"}, "T");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), {})));
  for (const StockFile& f : kStockFiles) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(fs::file_size(drive_ + "/" + f.name), f.recordLength);
    EXPECT_EQ(Visible(Snapshot(f)), Visible(NewFileBytes(f.recordLength)));
  }
  EXPECT_EQ(StockFilesIn(work_), std::vector<std::string>{});
}

TEST_F(QuendixTest, EmptyDatabasePrintsHeaderAndClosingRuleAndRewritesHeaders) {
  WriteDatabase(drive_, {});
  std::vector<std::string> before;
  for (const StockFile& f : kStockFiles) {
    before.push_back(Snapshot(f));
    ASSERT_NE(before.back(), AfterClose(before.back(), f.recordLength)) << "a close must show";
  }

  const ReportRun run = Run({"C"}, "D");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), {})));
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kStockFiles[i].name);
    EXPECT_EQ(Visible(Snapshot(kStockFiles[i])), Visible(AfterClose(before[i], kStockFiles[i].recordLength)));
  }
}

// --- pages

std::vector<Item> NumberedItems(int count) {
  std::vector<Item> items;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    items.push_back({"S" + n, "Item number " + n, "T" + std::to_string(i % 7), i % 2 ? "EA" : "BOX",
                     {Qty(i)}, n + ".00"});
  }
  return items;
}

class QuendixPagesTest : public QuendixTest, public testing::WithParamInterface<int> {};

TEST_P(QuendixPagesTest, BreaksThePageAfterEvery55thLine) {
  const std::vector<Item> items = NumberedItems(GetParam());
  WriteDatabase(drive_, items);

  const ReportRun run = Run({"C"}, "C");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), items)));
}

// 606 items reach page 12, the first label of two digits.
INSTANTIATE_TEST_SUITE_P(ItemCounts, QuendixPagesTest, testing::Values(1, 54, 55, 56, 110, 111, 606),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::to_string(p.param) + "Items";
                         });

TEST(QuendixExpectedListing, PageTwelveIsLabelledWithThreeBlanks) {
  // The builder the page tests rely on, checked on its own.
  ExpectedListing listing("05/03/87");
  for (const Item& item : NumberedItems(605)) listing.Add(item);
  const std::string bytes = listing.Finished();
  EXPECT_NE(bytes.find("\fPage:   12\n"), std::string::npos);
  EXPECT_EQ(bytes.rfind("\f"), bytes.find("\fPage:   12\n"));
  EXPECT_EQ(bytes.substr(bytes.size() - 2 * 80), kRule + "\n" + kRule + "\n");
}

// --- index orders

// Seven items whose three indexes each list them in another order. Every
// index has entries in inner pages and equal keys; where keys are equal the
// tree decides, not the record number.
const std::vector<Item> kOrderItems = {
    {"A100", "Washer flat", "HW", "BOX", {Qty(10)}, "10.00"},    // record 1
    {"B200", "Bolt hex", "FAST", "EA", {Qty(20)}, "20.00"},      // 2
    {"C300", "Nut", "FAST", "EA", {Qty(30)}, "30.00"},           // 3
    {"D400", "Anchor", "HW", "PCS", {Qty(40)}, "40.00"},         // 4
    {"E500", "Bolt hex", "TOOL", "EA", {Qty(50)}, "50.00"},      // 5
    {"C300", "Screw", "FAST", "KG", {Qty(6.5)}, "6.50"},         // 6
    {"F600", "Drill", "TOOL", "EA", {Qty(70.25)}, "70.25"},      // 7
};

const std::vector<int> kCodeOrder = {1, 2, 6, 3, 4, 5, 7};
const std::vector<int> kDescriptionOrder = {4, 5, 2, 7, 3, 6, 1};
const std::vector<int> kTypeOrder = {2, 3, 6, 1, 4, 5, 7};

void WriteOrderDatabase(const std::string& dir) {
  WriteData(dir, kOrderItems);
  using fixture::IndexPage;
  // Root page 3: [A100 B200] C300(6) [C300(3) D400] E500 [F600]
  const std::vector<IndexPage> codes = {
      {.Number = 3, .FirstChild = 1, .Items = {{.RecordNumber = 6, .ChildPage = 2, .Key = "C300"},
                                               {.RecordNumber = 5, .ChildPage = 4, .Key = "E500"}}},
      {.Number = 1, .Items = {{.RecordNumber = 1, .Key = "A100"}, {.RecordNumber = 2, .Key = "B200"}}},
      {.Number = 2, .Items = {{.RecordNumber = 3, .Key = "C300"}, {.RecordNumber = 4, .Key = "D400"}}},
      {.Number = 4, .Items = {{.RecordNumber = 7, .Key = "F600"}}},
  };
  fixture::HeaderFields header = kUsedHeader;
  header.RootPage = 3;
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
  fixture::WriteIndexFile(dir + "/typex.idx", 8, types, header);
}

struct OrderCase {
  const char* name;
  const char* keys;
  const std::vector<int>* order;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class QuendixOrderTest : public QuendixTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(QuendixOrderTest, ListsItemsInTheOrderOfTheChosenIndex) {
  WriteOrderDatabase(drive_);
  std::vector<Item> expected;
  for (int record : *GetParam().order) expected.push_back(kOrderItems[record - 1]);

  const ReportRun run = Run({"C"}, GetParam().keys);

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), expected)));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, QuendixOrderTest,
    testing::Values(OrderCase{"T", "T", &kTypeOrder}, OrderCase{"t", "t", &kTypeOrder},
                    OrderCase{"C", "C", &kCodeOrder}, OrderCase{"c", "c", &kCodeOrder},
                    OrderCase{"D", "D", &kDescriptionOrder}, OrderCase{"d", "d", &kDescriptionOrder},
                    // Other keys before the choice are ignored; keys after it are not read.
                    OrderCase{"OtherKeysThenT", "x1\n\x1bT", &kTypeOrder},
                    OrderCase{"OtherKeysThenc", "\r ?Zq\x7f" "c", &kCodeOrder},
                    OrderCase{"FirstChoiceCounts", "dTC", &kDescriptionOrder}),
    [](const testing::TestParamInfo<OrderCase>& p) { return std::string(p.param.name); });

// --- item lines

TEST_F(QuendixTest, ItemLineFieldsAtTheirWidths) {
  const std::vector<Item> items = {
      {"ABC", "Hex bolt", "FAST", "EA", {Qty(-12.5)}, "-12.50"},
      // every field at its full length: each fills its column exactly
      {"ABCDEFGHI", "Description of thirty letters.", "TYPEXXXX", "GROSS", {Qty(1)}, "1.00"},
      // empty texts print as blanks; a zero quantity as 0.00
      {"", "", "", "", {}, "0.00"},
      // a unit longer than its column is printed whole
      {"Z9", "Cable", "ELEC", "METRES", {Qty(2.5)}, "2.50"},
  };
  ASSERT_EQ(items[1].Description.size(), 30u);
  WriteDatabase(drive_, items);

  const ReportRun run = Run({"C"}, "C");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), items)));
  // Written out in full once, as a check on the layout above.
  EXPECT_NE(run.Printer.find("\n      ABC  Hex bolt                          FAST        -12.50    EA\n"
                             "ABCDEFGHI  Description of thirty letters.TYPEXXXX          1.00 GROSS\n"
                             "                                                           0.00      \n"
                             "       Z9  Cable                             ELEC          2.50 METRES\n"),
            std::string::npos)
      << Visible(run.Printer);
}

TEST_F(QuendixTest, OnHandIsTheSumOfTheTenParts) {
  std::vector<Real48> powers;
  for (int i = 0; i < 10; ++i) powers.push_back(Qty(1 << i));
  std::vector<Real48> ends(10, Real48{});
  ends[0] = Qty(1.25);
  ends[4] = fixture::Real48FromFields(0, 0x7FFFFFFFFF, false);  // exponent 0: zero whatever the mantissa
  ends[9] = Qty(2.5);
  std::vector<Real48> negative(10, Real48{});
  negative[2] = Qty(100);
  negative[7] = Qty(-112.5);

  const std::vector<Item> items = {
      {"P1", "Every part counts", "SUM", "EA", powers, "1023.00"},
      {"P2", "First and last part", "SUM", "EA", ends, "3.75"},
      {"P3", "Negative total", "SUM", "EA", negative, "-12.50"},
      {"P4", "Rounds to minus zero", "SUM", "EA", {Qty(-0.004)}, "-0.00"},
      {"P5", "Half a cent", "SUM", "EA", {Qty(0.005)}, "0.01"},
      {"P6", "Negative half a cent", "SUM", "EA", {Qty(-0.005)}, "-0.01"},
      // wider than the column: the rest of the line moves right
      {"P7", "Eleven digits", "SUM", "EA", {Qty(12345678901.5)}, "12345678902.00"},
      {"P8", "Twelve digits", "SUM", "EA", {Qty(123456789012.345)}, "123456789010.00"},
      {"P9", "Negative ten digits", "SUM", "EA", {Qty(-1234567890)}, "-1234567890.00"},
  };
  WriteDatabase(drive_, items);

  const ReportRun run = Run({"C"}, "T");

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), items)));
}

// --- start-up

TEST_F(QuendixTest, WithoutArgumentShowsUsageAndTouchesNoStockFile) {
  WriteFile(scratch_.File("printer.out"), "left from before\n");
  RunOptions options;
  options.WorkingDirectory = work_;
  options.Env = {{"STOCK_DRIVE_C", drive_}, {"STOCK_LPT1", scratch_.File("printer.out")}};
  options.Input = "T";

  const ReportRun run = testing_support::RunReport(kQuendix, options, scratch_.Path());

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  std::vector<std::string> expected(25);
  expected[0] = "Usage:   QUENDIX <follow by drive letter where you keep your data>";
  expected[1] = "Example: type in       QUENDIX C <return>";
  expected[2] = "Meaning: Start the program and use data file from drive C";
  expected[3] = "Example: type in       QUENDIX B <return>";
  expected[4] = "Meaning: Start the program and use data file from drive B";
  EXPECT_EQ(run.ScreenRows(), expected);
  // The printer was opened (and so emptied) at start, and nothing printed.
  EXPECT_EQ(Visible(run.Printer), "");
  EXPECT_EQ(StockFilesIn(work_), std::vector<std::string>{});
  EXPECT_EQ(StockFilesIn(drive_), std::vector<std::string>{});
}

struct DriveCase {
  const char* name;
  std::vector<std::string> args;
  const char* expectedDir;  // "work", "drivec" or "driveb"
};

void PrintTo(const DriveCase& c, std::ostream* os) { *os << c.name; }

class QuendixDriveTest : public QuendixTest, public testing::WithParamInterface<DriveCase> {};

TEST_P(QuendixDriveTest, OpensTheStockFilesOnTheSelectedDrive) {
  fs::create_directory(scratch_.File("driveb"));
  const ReportRun run = Run(GetParam().args, "T", {{"STOCK_DRIVE_B", scratch_.File("driveb")}});

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(Today(), {})));
  for (const char* dir : {"work", "drivec", "driveb"}) {
    SCOPED_TRACE(dir);
    EXPECT_EQ(StockFilesIn(scratch_.File(dir)),
              std::string(dir) == GetParam().expectedDir ? kAllStockFiles : std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, QuendixDriveTest,
    testing::Values(DriveCase{"UpperC", {"C"}, "drivec"}, DriveCase{"LowerC", {"c"}, "drivec"},
                    DriveCase{"UpperB", {"B"}, "driveb"}, DriveCase{"LowerB", {"b"}, "driveb"},
                    DriveCase{"OnlyTheFirstArgumentCounts", {"c", "b"}, "drivec"},
                    DriveCase{"LetterWithColon", {"B:"}, "work"}, DriveCase{"CWithColon", {"C:"}, "work"},
                    DriveCase{"OtherLetter", {"d"}, "work"}, DriveCase{"LongerWord", {"cc"}, "work"},
                    // drive A stands for no directory here: it does not exist
                    DriveCase{"DriveWithoutDirectory", {"A"}, "work"}),
    [](const testing::TestParamInfo<DriveCase>& p) { return std::string(p.param.name); });

// --- ends other than the normal one

class QuendixInputEndsTest : public QuendixTest, public testing::WithParamInterface<const char*> {};

TEST_P(QuendixInputEndsTest, EndOfInputAtThePromptClosesTheFilesAndExits2) {
  WriteOrderDatabase(drive_);
  std::vector<std::string> before;
  for (const StockFile& f : kStockFiles) {
    before.push_back(Snapshot(f));
    ASSERT_NE(before.back(), AfterClose(before.back(), f.recordLength)) << "a close must show";
  }

  const ReportRun run = Run({"C"}, GetParam());

  EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
  EXPECT_NE(run.Process.Stderr.find("quendix: no index chosen (input ended)"), std::string::npos)
      << run.Process.Stderr;
  EXPECT_EQ(Visible(run.Printer), "");
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kStockFiles[i].name);
    EXPECT_EQ(Visible(Snapshot(kStockFiles[i])), Visible(AfterClose(before[i], kStockFiles[i].recordLength)));
  }
  EXPECT_FALSE(FileExists(drive_ + "/RECSTOR.ERR"));
}

INSTANTIATE_TEST_SUITE_P(Inputs, QuendixInputEndsTest, testing::Values("", "x1\n\x1b"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           return p.param[0] == '\0' ? std::string("NoKeys") : std::string("OnlyOtherKeys");
                         });

TEST_F(QuendixTest, IndexEntryPastTheEndOfTheDataFileEndsInTheFatalReport) {
  const std::vector<Item> items = {
      {"A1", "First", "T", "EA", {Qty(1)}, "1.00"},
      {"C3", "Third", "T", "EA", {Qty(3)}, "3.00"},
  };
  WriteDatabase(drive_, items);
  // The code index names record 5 of a data file with two records.
  const std::vector<fixture::Entry> codes = {{"A1", 1}, {"B2", 5}, {"C3", 2}};
  fixture::WriteIndexTree(drive_ + "/codex.idx", 9, codes, {.Header = kUsedHeader});
  std::vector<std::string> before;
  for (const StockFile& f : kStockFiles) before.push_back(Snapshot(f));

  const ReportRun run = Run({"C"}, "C");

  EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
  ExpectErrorReport(drive_ + "/RECSTOR.ERR", 100, "stockdat.dta", 5);
  EXPECT_FALSE(FileExists(work_ + "/RECSTOR.ERR"));
  // No close happens: not even a header is rewritten.
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(kStockFiles[i].name);
    EXPECT_EQ(Visible(Snapshot(kStockFiles[i])), Visible(before[i]));
  }
  // The first item may have gone to the printer; no closing rule follows it.
  ExpectedListing printed(Today());
  printed.Add(items[0]);
  EXPECT_EQ(printed.Unfinished().rfind(run.Printer, 0), 0u) << Visible(run.Printer);
  const std::vector<std::string> rows = run.ScreenRows();
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_NE(rows[19].find("100: " + kExplanation), std::string::npos) << rows[19];
}

void PrintTo(const StockFile& f, std::ostream* os) { *os << f.name; }

class QuendixDirectoryTest : public QuendixTest, public testing::WithParamInterface<StockFile> {};

TEST_P(QuendixDirectoryTest, StockFileThatIsADirectoryIsLeftAlone) {
  const StockFile& blocked = GetParam();
  WriteDatabase(drive_, {{"A1", "First", "T", "EA", {Qty(1)}, "1.00"}});
  const std::string path = drive_ + "/" + blocked.name;
  fs::remove(path);
  fs::create_directory(path);
  WriteFile(path + "/kept", "contents");
  std::vector<std::string> before;
  for (const StockFile& f : kStockFiles) before.push_back(std::string(f.name) == blocked.name ? "" : Snapshot(f));

  const ReportRun run = Run({"C"}, "T");

  EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
  ExpectErrorReport(drive_ + "/RECSTOR.ERR", 21, blocked.name, 0);
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(ReadFile(path + "/kept"), "contents");
  for (size_t i = 0; i < 4; ++i) {
    if (std::string(kStockFiles[i].name) == blocked.name) continue;
    SCOPED_TRACE(kStockFiles[i].name);
    EXPECT_EQ(Visible(Snapshot(kStockFiles[i])), Visible(before[i]));
  }
  // The files are opened before the prompt: nothing was printed.
  EXPECT_EQ(Visible(run.Printer), "");
}

INSTANTIATE_TEST_SUITE_P(Files, QuendixDirectoryTest, testing::ValuesIn(kStockFiles),
                         [](const testing::TestParamInfo<StockFile>& p) {
                           std::string name = p.param.name;
                           name[name.find('.')] = '_';
                           return name;
                         });

// --- the screen

struct DateCase {
  const char* now;
  const char* date;
};

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.now; }

class QuendixScreenTest : public QuendixTest, public testing::WithParamInterface<DateCase> {};

TEST_P(QuendixScreenTest, BannerPromptAndProgressLineStayOnTheScreen) {
  WriteOrderDatabase(drive_);
  RunOptions options;
  options.Args = {"C"};
  options.Input = "D";
  options.WorkingDirectory = work_;
  options.Env = {{"STOCK_DRIVE_C", drive_}};
  const bool pinned = testing_support::FakeTimeAvailable();
  if (pinned) options.FakeTime = GetParam().now;

  const ReportRun run = testing_support::RunReport(kQuendix, options, scratch_.Path());

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  const std::vector<std::string> rows = run.ScreenRows();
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
  EXPECT_EQ(run.Printer.substr(0, 10), RightAligned(screenDate, 8) + "\r\n");

  if (!pinned) GTEST_SKIP() << "libfaketime is not installed: the date itself is not checked";
  EXPECT_EQ(rows[0], std::string("Date:") + GetParam().date);
  std::vector<Item> expected;
  for (int record : kDescriptionOrder) expected.push_back(kOrderItems[record - 1]);
  EXPECT_TRUE(SameBytes(run.Printer, ExpectedFor(GetParam().date, expected)));
}

INSTANTIATE_TEST_SUITE_P(Dates, QuendixScreenTest,
                         testing::Values(DateCase{"1987-03-05 10:00:00", "05/03/87"},
                                         DateCase{"2005-12-31 10:00:00", "31/12/05"},
                                         DateCase{"2000-01-09 10:00:00", "09/01/00"}),
                         [](const testing::TestParamInfo<DateCase>& p) {
                           std::string name = std::string(p.param.date);
                           for (char& c : name) c = c == '/' ? '_' : c;
                           return "Date_" + name;
                         });

}  // namespace
