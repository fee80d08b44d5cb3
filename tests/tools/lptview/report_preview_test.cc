// The preview of what the two report programs really print, on a generated
// sample database: the text form holds the printed characters line by line
// on the sheets a fanfold printer would fill, and the PDF has one page per
// sheet with every item's code on the page its line was printed on, for a
// 9-pin and for a 24-pin printer.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"

namespace {

using lptview_test::FindOnPath;
using lptview_test::PdfPageCount;
using lptview_test::PdfPageTexts;
using lptview_test::RunLptview;
using lptview_test::TextSheets;
using lptview_test::Words;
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
  char* in_at = const_cast<char*>(bytes.data());
  size_t in_left = bytes.size();
  char* out_at = out.data();
  size_t out_left = out.size();
  iconv(converter, &in_at, &in_left, &out_at, &out_left);
  iconv_close(converter);
  out.resize(out.size() - out_left);
  return out;
}

enum class ItemLines {
  EndWithTwoCarriageReturns,  // the physical inventory report
  FollowTheHeaderRule,        // the listing: between a page's rule and the next page or rule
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

enum class Pins { Nine = 9, TwentyFour = 24 };

// What a fanfold printer makes of the codes the programs send (ESC SI,
// ESC A n, ESC W n, CR, LF, FF), worked out here in 1/360 inch: 11 inch
// sheets, 1/6 inch lines until ESC A n, which is n/72 inch on 9 pins and
// n/60 inch on 24; a line that would cross a sheet's end is printed at the
// top of the next one.
Expected ExpectedPrint(const std::string& stream, ItemLines items, Pins pins) {
  constexpr int kSheet = 11 * 360;
  const int esc_a_unit = pins == Pins::Nine ? 360 / 72 : 360 / 60;
  const std::string rule(79, '-');
  Expected out;
  int y = 0;
  int spacing = 360 / 6;
  int sheet = 1;
  bool sheet_printed = false;
  bool in_items = false;
  std::string line;
  bool line_printed = false;
  int carriage_returns = 0;

  auto next_sheet = [&] {
    ++sheet;
    y = 0;
    sheet_printed = false;
  };
  for (size_t i = 0; i < stream.size(); ++i) {
    const char c = stream[i];
    if (c == '\x1b') {
      const char code = stream.at(++i);
      if (code == 'A') spacing = static_cast<unsigned char>(stream.at(++i)) * esc_a_unit;
      if (code == 'W') ++i;
      continue;
    }
    if (c == '\r') {
      ++carriage_returns;
      continue;
    }
    if (c == '\n') {
      bool item = false;
      if (items == ItemLines::EndWithTwoCarriageReturns) {
        item = carriage_returns == 2;
      } else if (line == rule) {
        in_items = !in_items;
      } else {
        item = in_items;
      }
      out.Lines.push_back(PrintedLine{FromCp437(line), sheet, item});
      line.clear();
      line_printed = false;
      carriage_returns = 0;
      y += spacing;
      if (y >= kSheet) next_sheet();
      continue;
    }
    if (c == '\f') {
      EXPECT_TRUE(i > 0 && stream[i - 1] == '\n') << "a form feed within a line, byte " << i;
      ++out.FormFeeds;
      in_items = false;
      next_sheet();
      continue;
    }
    if (!line_printed) {
      if (y > 0 && y + spacing > kSheet) next_sheet();
      line_printed = true;
      sheet_printed = true;
    }
    line += c;
  }
  out.Sheets = sheet_printed ? sheet : sheet - 1;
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
  const char* name;
  const char* program;
  const char* keys;
  ItemLines items;
  Pins pins = Pins::Nine;

  std::string PinsOption() const { return std::to_string(static_cast<int>(pins)); }
};

void PrintTo(const Report& c, std::ostream* os) { *os << c.name; }

class ReportPreviewTest : public testing::TestWithParam<Report> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDir>();
    RunOptions options;
    options.Args = {"-n", "300", scratch_->File("db")};
    const RunResult run = RunProgram(STOCK_BIN_DIR "/stockgen", options);
    if (!run.Exited(0)) database_error_ = "stockgen: " + run.Describe();
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override {
    ASSERT_EQ(database_error_, "");
    RunOptions options;
    options.Args = {"C"};
    options.Env = {{"STOCK_DRIVE_C", scratch_->File("db")}};
    options.Input = GetParam().keys;
    const ReportRun run = testing_support::RunReport(
        std::string(STOCK_BIN_DIR) + "/" + GetParam().program, options, scratch_->Path());
    ASSERT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    stream_ = run.Printer;
    ASSERT_FALSE(stream_.empty());
    prn_ = scratch_->File(std::string(GetParam().name) + ".prn");
    WriteFile(prn_, stream_);
    expected_ = ExpectedPrint(stream_, GetParam().items, GetParam().pins);
  }

  static std::unique_ptr<ScratchDir> scratch_;
  static std::string database_error_;
  std::string stream_;
  std::string prn_;
  Expected expected_;
};

std::unique_ptr<ScratchDir> ReportPreviewTest::scratch_;
std::string ReportPreviewTest::database_error_;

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
  if (GetParam().items == ItemLines::FollowTheHeaderRule) {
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
  const std::string pdf = scratch_->File(std::string(GetParam().name) + ".pdf");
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
    const auto line_words = Words(line.Text);
    ASSERT_FALSE(line_words.empty());
    const std::string& code = line_words.front();
    const auto& page = words[line.Sheet - 1];
    EXPECT_TRUE(std::binary_search(page.begin(), page.end(), code))
        << code << " not on page " << line.Sheet;
    ++found;
  }
  EXPECT_EQ(found, 300);
}

TEST_P(ReportPreviewTest, PrinterPipedIntoThePreview) {
  SKIP_WITHOUT_PDF_TOOLS();
  const std::string pdf = scratch_->File(std::string(GetParam().name) + "-piped.pdf");
  RunOptions options;
  options.Args = {"C"};
  const std::string preview =
      lptview_test::kLptview + " --pins " + GetParam().PinsOption() + " --pdf " + pdf;
  options.Env = {{"STOCK_DRIVE_C", scratch_->File("db")}, {"STOCK_LPT1", "|" + preview}};
  options.Input = GetParam().keys;
  const RunResult run =
      RunProgram(std::string(STOCK_BIN_DIR) + "/" + GetParam().program, options);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(PdfPageCount(pdf), expected_.Sheets);
}

// The PDF through standard output, as `|lptview --pdf - | lp` sends it.
TEST_P(ReportPreviewTest, PrinterPipedIntoThePreviewOnToStandardOutput) {
  SKIP_WITHOUT_PDF_TOOLS();
  const std::string pdf = scratch_->File(std::string(GetParam().name) + "-stdout.pdf");
  RunOptions options;
  options.Args = {"C"};
  options.Env = {{"STOCK_DRIVE_C", scratch_->File("db")},
                 {"STOCK_LPT1", "|" + lptview_test::kLptview + " --pdf - --pins " +
                                    GetParam().PinsOption() + " > " + pdf}};
  options.Input = GetParam().keys;
  const RunResult run =
      RunProgram(std::string(STOCK_BIN_DIR) + "/" + GetParam().program, options);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(PdfPageCount(pdf), expected_.Sheets);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ReportPreviewTest,
    testing::Values(Report{"Listing", "quendix", "T", ItemLines::FollowTheHeaderRule},
                    Report{"PhysicalInventory", "physical", "\n",
                           ItemLines::EndWithTwoCarriageReturns},
                    Report{"PhysicalInventoryOn24Pins", "physical", "\n",
                           ItemLines::EndWithTwoCarriageReturns, Pins::TwentyFour},
                    Report{"PhysicalInventory60LinesOn24Pins", "physical", "60\n",
                           ItemLines::EndWithTwoCarriageReturns, Pins::TwentyFour}),
    [](const testing::TestParamInfo<Report>& p) { return p.param.name; });

// The sheets the physical inventory report of the 300-item sample takes at
// 100 and at 60 lines a page: its lines are 8/72 inch apart on a 9-pin
// printer, 8/60 inch on a 24-pin one. At 100 lines a page every page but the
// short last one takes two sheets on either. At 60 lines a page only the
// first page runs over its sheet at 8/72 inch, but at 8/60 inch every page
// but the last does.
struct SheetCount {
  const char* name;
  const char* linesPerPage;
  Pins pins;
  int formFeeds;  // the report's pages less one
  int sheets;
};

void PrintTo(const SheetCount& c, std::ostream* os) { *os << c.name; }

class PhysicalSheetCountTest : public testing::TestWithParam<SheetCount> {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<ScratchDir>();
    RunOptions options;
    options.Args = {"-n", "300", scratch_->File("db")};
    database_ = RunProgram(STOCK_BIN_DIR "/stockgen", options);
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  static std::unique_ptr<ScratchDir> scratch_;
  static RunResult database_;
};

std::unique_ptr<ScratchDir> PhysicalSheetCountTest::scratch_;
RunResult PhysicalSheetCountTest::database_;

TEST_P(PhysicalSheetCountTest, SheetsOfTheSample) {
  ASSERT_TRUE(database_.Exited(0)) << database_.Describe();
  const auto& c = GetParam();
  RunOptions options;
  options.Args = {"C"};
  options.Env = {{"STOCK_DRIVE_C", scratch_->File("db")}};
  options.Input = std::string(c.linesPerPage) + "\n";
  const ReportRun report =
      testing_support::RunReport(STOCK_BIN_DIR "/physical", options, scratch_->Path());
  ASSERT_TRUE(report.Process.Exited(0)) << report.Process.Describe();
  ASSERT_EQ(std::count(report.Printer.begin(), report.Printer.end(), '\f'), c.formFeeds);

  const std::string pins = std::to_string(static_cast<int>(c.pins));
  const RunResult text = RunLptview({"--text", "--pins", pins, "-"}, report.Printer);
  ASSERT_TRUE(text.Exited(0)) << text.Describe();
  EXPECT_EQ(static_cast<int>(TextSheets(text.Stdout).size()), c.sheets);
  EXPECT_EQ(ExpectedPrint(report.Printer, ItemLines::EndWithTwoCarriageReturns, c.pins).Sheets,
            c.sheets);
}

INSTANTIATE_TEST_SUITE_P(
    LinesPerPage, PhysicalSheetCountTest,
    testing::Values(SheetCount{"Hundred9Pins", "100", Pins::Nine, 3, 7},
                    SheetCount{"Hundred24Pins", "100", Pins::TwentyFour, 3, 7},
                    SheetCount{"Sixty9Pins", "60", Pins::Nine, 5, 7},
                    SheetCount{"Sixty24Pins", "60", Pins::TwentyFour, 5, 11}),
    [](const testing::TestParamInfo<SheetCount>& p) { return p.param.name; });

}  // namespace
