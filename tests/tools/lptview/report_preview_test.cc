// The preview of what the two report programs really print, on a generated
// sample database: the text form holds the printed characters line by line
// on the sheets a fanfold printer would fill, and the PDF has one page per
// sheet with every item's code on the page its line was printed on, for a
// 9-pin and for a 24-pin printer; and the plain PDF of the Windows build has
// every word of the text form on its sheet's page.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"
#include "printout/interpreter.h"
#include "printout/paper.h"
#include "tests/printout/collected_sheets.h"

namespace {

using lptview_test::FindOnPath;
using lptview_test::PdfPageCount;
using lptview_test::PdfPageTexts;
using lptview_test::RunLptview;
using lptview_test::TextSheets;
using lptview_test::Words;
using testing_support::PrintTo;
using testing_support::ReportRun;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// Code page 437 to UTF-8 by the C library.
std::string FromCp437(const std::string& bytes) {
  iconv_t converter = iconv_open("UTF-8", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) return bytes;
  std::string out(bytes.size() * 4, '\0');
  char* inAt = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* outAt = out.data();
  size_t outLeft = out.size();
  iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  out.resize(out.size() - outLeft);
  return out;
}

enum class ItemLines {
  kEndWithTwoCarriageReturns,  // the physical inventory report
  kFollowTheHeaderRule,        // the listing: between a page's rule and the next page or rule
};

struct PrintedLine {
  std::string Text;  // UTF-8, control codes removed
  int Sheet = 1;
  bool Item = false;
};

struct Expected {
  std::vector<PrintedLine> Lines;
  int Sheets = 0;
  int FormFeeds = 0;
};

enum class Pins { kNine = 9, kTwentyFour = 24 };

// What a fanfold printer makes of the codes the programs send (ESC SI,
// ESC A n, ESC W n, CR, LF, FF), worked out here in 1/360 inch: 11 inch
// sheets, 1/6 inch lines until ESC A n, which is n/72 inch on 9 pins and
// n/60 inch on 24; a line that would cross a sheet's end is printed at the
// top of the next one.
Expected ExpectedPrint(const std::string& stream, ItemLines items, Pins pins) {
  constexpr int kSheet = 11 * 360;
  const int escAUnit = pins == Pins::kNine ? 360 / 72 : 360 / 60;
  const std::string rule(79, '-');
  Expected out;
  int y = 0;
  int spacing = 360 / 6;
  int sheet = 1;
  bool sheetPrinted = false;
  bool inItems = false;
  std::string line;
  bool linePrinted = false;
  int carriageReturns = 0;

  auto nextSheet = [&] {
    ++sheet;
    y = 0;
    sheetPrinted = false;
  };
  for (size_t i = 0; i < stream.size(); ++i) {
    const char c = stream[i];
    if (c == '\x1b') {
      const char code = stream.at(++i);
      if (code == 'A') spacing = static_cast<unsigned char>(stream.at(++i)) * escAUnit;
      if (code == 'W') ++i;
      continue;
    }
    if (c == '\r') {
      ++carriageReturns;
      continue;
    }
    if (c == '\n') {
      bool item = false;
      if (items == ItemLines::kEndWithTwoCarriageReturns) {
        item = carriageReturns == 2;
      } else if (line == rule) {
        inItems = !inItems;
      } else {
        item = inItems;
      }
      out.Lines.push_back(PrintedLine{FromCp437(line), sheet, item});
      line.clear();
      linePrinted = false;
      carriageReturns = 0;
      y += spacing;
      if (y >= kSheet) nextSheet();
      continue;
    }
    if (c == '\f') {
      EXPECT_TRUE(i > 0 && stream[i - 1] == '\n') << "a form feed within a line, byte " << i;
      ++out.FormFeeds;
      inItems = false;
      nextSheet();
      continue;
    }
    if (!linePrinted) {
      if (y > 0 && y + spacing > kSheet) nextSheet();
      linePrinted = true;
      sheetPrinted = true;
    }
    line += c;
  }
  out.Sheets = sheetPrinted ? sheet : sheet - 1;
  // Lines fed on a last sheet that got nothing printed are not shown.
  std::erase_if(out.Lines, [&out](const PrintedLine& l) { return l.Sheet > out.Sheets; });
  return out;
}

std::vector<std::vector<std::string>> SheetsOf(const Expected& expected) {
  std::vector<std::vector<std::string>> sheets(expected.Sheets);
  for (const auto& line : expected.Lines) sheets[line.Sheet - 1].push_back(line.Text);
  return sheets;
}

struct Report {
  const char* Name;
  const char* Program;
  const char* Keys;
  ItemLines Items;
  Pins Head = Pins::kNine;

  std::string PinsOption() const { return std::to_string(static_cast<int>(Head)); }
};

// The sample both suites print: 300 generated items in `scratch`/db.
RunResult GenerateSample(const ScratchDir& scratch) {
  RunOptions options;
  options.Args = {"-n", "300", scratch.File("db")};
  return RunProgram(testing_support::programs::kStockgen, options);
}

// `program` printing the sample after `keys`, its printer captured in `scratch`.
ReportRun PrintSample(const ScratchDir& scratch, const std::string& program, const std::string& keys) {
  RunOptions options;
  options.Args = {"C"};
  options.Env = {{"STOCK_DRIVE_C", scratch.File("db")}};
  options.Input = keys;
  return testing_support::RunReport(std::string(STOCK_BIN_DIR) + "/" + program, options, scratch.Path());
}

class ReportPreviewTest : public testing::TestWithParam<Report> {
 protected:
  static void SetUpTestSuite() {
    Scratch = std::make_unique<ScratchDir>();
    const RunResult run = GenerateSample(*Scratch);
    if (!run.Exited(0)) DatabaseError = "stockgen: " + run.Describe();
  }
  static void TearDownTestSuite() { Scratch.reset(); }

  void SetUp() override {
    ASSERT_EQ(DatabaseError, "");
    const ReportRun run = PrintSample(*Scratch, GetParam().Program, GetParam().Keys);
    ASSERT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    stream_ = run.Printer;
    ASSERT_FALSE(stream_.empty());
    prn_ = Scratch->File(std::string(GetParam().Name) + ".prn");
    WriteFile(prn_, stream_);
    expected_ = ExpectedPrint(stream_, GetParam().Items, GetParam().Head);
  }

  static std::unique_ptr<ScratchDir> Scratch;
  static std::string DatabaseError;
  std::string stream_;
  std::string prn_;
  Expected expected_;
};

std::unique_ptr<ScratchDir> ReportPreviewTest::Scratch;
std::string ReportPreviewTest::DatabaseError;

TEST_P(ReportPreviewTest, TextHoldsThePrintedLinesOnTheirSheets) {
  const RunResult run = RunLptview({"--text", "--pins", GetParam().PinsOption(), prn_});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stderr, "");  // every code these programs send is understood
  const auto sheets = TextSheets(run.Stdout);
  const auto expected = SheetsOf(expected_);
  ASSERT_EQ(sheets.size(), expected.size());
  for (size_t s = 0; s < sheets.size(); ++s) {
    ASSERT_EQ(sheets[s].size(), expected[s].size()) << "lines on sheet " << s + 1;
    for (size_t l = 0; l < sheets[s].size(); ++l) {
      ASSERT_EQ(sheets[s][l], expected[s][l]) << "sheet " << s + 1 << ", line " << l + 1;
    }
  }
}

TEST_P(ReportPreviewTest, SheetsAreFormFeedsAndOverflow) {
  const int pages = expected_.FormFeeds + 1;
  if (GetParam().Items == ItemLines::kFollowTheHeaderRule) {
    EXPECT_EQ(expected_.Sheets, pages);  // 55 lines a page fit on a sheet
  } else {
    EXPECT_GT(expected_.Sheets, pages);  // 100 counted lines a page do not
  }
  const auto items = std::count_if(expected_.Lines.begin(), expected_.Lines.end(),
                                   [](const PrintedLine& l) { return l.Item; });
  EXPECT_EQ(items, 300);
}

TEST_P(ReportPreviewTest, PdfHasAPagePerSheetWithEachItemCodeOnIt) {
  SKIP_WITHOUT_PDF_TOOLS();
  const std::string pdf = Scratch->File(std::string(GetParam().Name) + ".pdf");
  const RunResult run = RunLptview({"--pdf", pdf, "--pins", GetParam().PinsOption(), prn_});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(PdfPageCount(pdf), expected_.Sheets);
  const auto pages = PdfPageTexts(pdf);
  ASSERT_EQ(static_cast<int>(pages.size()), expected_.Sheets);
  std::vector<std::vector<std::string>> words;
  for (const auto& page : pages) {
    words.push_back(Words(page));
    std::sort(words.back().begin(), words.back().end());
  }
  int found = 0;
  for (const auto& line : expected_.Lines) {
    if (!line.Item) continue;
    const auto lineWords = Words(line.Text);
    ASSERT_FALSE(lineWords.empty());
    const std::string& code = lineWords.front();
    const auto& page = words[line.Sheet - 1];
    EXPECT_TRUE(std::binary_search(page.begin(), page.end(), code))
        << code << " not on page " << line.Sheet;
    ++found;
  }
  EXPECT_EQ(found, 300);
}

TEST_P(ReportPreviewTest, PlainPdfHasTheWordsOfEachSheetOnItsPage) {
  SKIP_WITHOUT_PDF_TOOLS();
  const printout::PrintHead head =
      GetParam().Head == Pins::kNine ? printout::PrintHead::kNinePin : printout::PrintHead::kTwentyFourPin;
  const std::string pdf = Scratch->File(std::string(GetParam().Name) + "-plain.pdf");
  WriteFile(pdf, printout_test::PlainPdf(printout_test::Interpret(stream_, printout::FanfoldPaper(), head),
                                         printout::FanfoldPaper()));
  EXPECT_EQ(PdfPageCount(pdf), expected_.Sheets);
  const auto pages = PdfPageTexts(pdf);
  const auto sheets = SheetsOf(expected_);
  ASSERT_EQ(pages.size(), sheets.size());
  for (size_t s = 0; s < sheets.size(); ++s) {
    std::string sheet;
    for (const auto& line : sheets[s]) sheet += line + "\n";
    EXPECT_EQ(Words(pages[s]), Words(sheet)) << "page " << s + 1;
  }
}

TEST_P(ReportPreviewTest, PrinterPipedIntoThePreview) {
  SKIP_WITHOUT_PDF_TOOLS();
  const std::string pdf = Scratch->File(std::string(GetParam().Name) + "-piped.pdf");
  RunOptions options;
  options.Args = {"C"};
  const std::string preview =
      lptview_test::kLptview + " --pins " + GetParam().PinsOption() + " --pdf " + pdf;
  options.Env = {{"STOCK_DRIVE_C", Scratch->File("db")}, {"STOCK_LPT1", "|" + preview}};
  options.Input = GetParam().Keys;
  const RunResult run =
      RunProgram(std::string(STOCK_BIN_DIR) + "/" + GetParam().Program, options);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(PdfPageCount(pdf), expected_.Sheets);
}

// The PDF through standard output, as `|lptview --pdf - | lp` sends it.
TEST_P(ReportPreviewTest, PrinterPipedIntoThePreviewOnToStandardOutput) {
  SKIP_WITHOUT_PDF_TOOLS();
  const std::string pdf = Scratch->File(std::string(GetParam().Name) + "-stdout.pdf");
  RunOptions options;
  options.Args = {"C"};
  options.Env = {{"STOCK_DRIVE_C", Scratch->File("db")},
                 {"STOCK_LPT1", "|" + lptview_test::kLptview + " --pdf - --pins " +
                                    GetParam().PinsOption() + " > " + pdf}};
  options.Input = GetParam().Keys;
  const RunResult run =
      RunProgram(std::string(STOCK_BIN_DIR) + "/" + GetParam().Program, options);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(PdfPageCount(pdf), expected_.Sheets);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ReportPreviewTest,
    testing::Values(Report{"Listing", "quendix", "T", ItemLines::kFollowTheHeaderRule},
                    Report{"PhysicalInventory", "physical", "\n",
                           ItemLines::kEndWithTwoCarriageReturns},
                    Report{"PhysicalInventoryOn24Pins", "physical", "\n",
                           ItemLines::kEndWithTwoCarriageReturns, Pins::kTwentyFour},
                    Report{"PhysicalInventory60LinesOn24Pins", "physical", "60\n",
                           ItemLines::kEndWithTwoCarriageReturns, Pins::kTwentyFour}),
    testing_support::CaseName());

// The sheets the physical inventory report of the 300-item sample takes at
// 100 and at 60 lines a page: its lines are 8/72 inch apart on a 9-pin
// printer, 8/60 inch on a 24-pin one. At 100 lines a page every page but the
// short last one takes two sheets on either. At 60 lines a page only the
// first page runs over its sheet at 8/72 inch, but at 8/60 inch every page
// but the last does.
struct SheetCount {
  const char* Name;
  const char* LinesPerPage;
  Pins Head;
  int FormFeeds;  // the report's pages less one
  int Sheets;
};

class PhysicalSheetCountTest : public testing::TestWithParam<SheetCount> {
 protected:
  static void SetUpTestSuite() {
    Scratch = std::make_unique<ScratchDir>();
    Database = GenerateSample(*Scratch);
  }
  static void TearDownTestSuite() { Scratch.reset(); }

  static std::unique_ptr<ScratchDir> Scratch;
  static RunResult Database;
};

std::unique_ptr<ScratchDir> PhysicalSheetCountTest::Scratch;
RunResult PhysicalSheetCountTest::Database;

TEST_P(PhysicalSheetCountTest, SheetsOfTheSample) {
  ASSERT_TRUE(Database.Exited(0)) << Database.Describe();
  const auto& c = GetParam();
  const ReportRun report = PrintSample(*Scratch, "physical", std::string(c.LinesPerPage) + "\n");
  ASSERT_TRUE(report.Process.Exited(0)) << report.Process.Describe();
  ASSERT_EQ(std::count(report.Printer.begin(), report.Printer.end(), '\f'), c.FormFeeds);

  const std::string pins = std::to_string(static_cast<int>(c.Head));
  const RunResult text = RunLptview({"--text", "--pins", pins, "-"}, report.Printer);
  ASSERT_TRUE(text.Exited(0)) << text.Describe();
  EXPECT_EQ(static_cast<int>(TextSheets(text.Stdout).size()), c.Sheets);
  EXPECT_EQ(ExpectedPrint(report.Printer, ItemLines::kEndWithTwoCarriageReturns, c.Head).Sheets,
            c.Sheets);
}

INSTANTIATE_TEST_SUITE_P(
    LinesPerPage, PhysicalSheetCountTest,
    testing::Values(SheetCount{"Hundred9Pins", "100", Pins::kNine, 3, 7},
                    SheetCount{"Hundred24Pins", "100", Pins::kTwentyFour, 3, 7},
                    SheetCount{"Sixty9Pins", "60", Pins::kNine, 5, 7},
                    SheetCount{"Sixty24Pins", "60", Pins::kTwentyFour, 5, 11}),
    testing_support::CaseName());

}  // namespace
