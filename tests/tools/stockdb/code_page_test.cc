// The texts of a database kept on a DOS PC of another country, in its code
// page: exported, imported back byte for byte, previewed and printed in
// their own letters once STOCK_CODEPAGE or --codepage says which; a code
// page there is none of refused by every program and tool.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/lptview/preview_runs.h"
#include "tools/stockgen/database_writer.h"
#include "tools/stockgen/item_generator.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ScratchDir;
namespace programs = testing_support::programs;

struct PageCase {
  const char* Page;
  std::string Description;  // in the code page
  std::string Type;
  const char* DescriptionUtf8;
  const char* TypeUtf8;
  const char* DescriptionAs437;  // what the same bytes read as in 437
};

void PrintTo(const PageCase& c, std::ostream* out) { *out << "code page " << c.Page; }

const PageCase kCases[] = {
    {"850", "CR\xD4ME BR\xEAL\x90" "E", "\xB5LTER", "CRÈME BRÛLÉE", "ÁLTER", "CR╘ME BRΩLÉE"},
    {"865", "SM\x9Drrebr\x9B" "d", "\x9DL", "SMØrrebrød", "ØL", "SM¥rrebr¢d"},
    {"852", "\x88\xA5ka \xBE\xA2\x88ta", "\x9D" "ad", "łąka żółta", "Ład", "êÑka ╛óêta"},
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

RunResult Stockdb(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {}) {
  RunOptions options;
  options.Args = std::move(args);
  options.Env = std::move(env);
  return RunProgram(programs::kStockdb, options);
}

class CodePageTest : public testing::TestWithParam<PageCase> {
 protected:
  void SetUp() override {
    std::vector<stockgen::StockItem> items(2);
    items[0].Code = "A1";
    items[0].Description = GetParam().Description;
    items[0].Type = GetParam().Type;
    items[0].Unit = "kg";
    items[0].OnHandParts[0] = 1250;
    items[1].Code = "B2";
    items[1].Description = "PLAIN";
    items[1].Type = "PLAIN";
    items[1].Unit = "pc";
    db_ = scratch_.File("db");
    std::filesystem::create_directory(db_);
    ASSERT_TRUE(stockgen::WriteStockFiles(db_, items, stockgen::IndexBuild::kPacked).IsOk());
  }

  ScratchDir scratch_;
  std::string db_;
};

// Each format out and back: the text files hold the letters as UTF-8, and
// the database written from them holds the bytes it was made from.
TEST_P(CodePageTest, RoundTripsThroughEveryFormatByteForByte) {
  const PageCase& c = GetParam();
  for (const std::string format : {"csv", "json", "sqlite"}) {
    SCOPED_TRACE(format);
    const std::string out = scratch_.File("out." + format);
    const RunResult exported =
        Stockdb({"export", db_, "--format", format, "--output", out, "--codepage", c.Page, "--force"});
    ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
    if (format == "sqlite") {
      sqlite3* sql = nullptr;
      ASSERT_EQ(sqlite3_open_v2(out.c_str(), &sql, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
      sqlite3_stmt* row = nullptr;
      ASSERT_EQ(sqlite3_prepare_v2(sql, "SELECT description, type FROM stock WHERE code = 'A1'", -1, &row, nullptr),
                SQLITE_OK);
      ASSERT_EQ(sqlite3_step(row), SQLITE_ROW);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))), c.DescriptionUtf8);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(row, 1))), c.TypeUtf8);
      sqlite3_finalize(row);
      sqlite3_close(sql);
    } else {
      const std::string text = ReadFile(out);
      EXPECT_NE(text.find(c.DescriptionUtf8), std::string::npos) << text;
      EXPECT_NE(text.find(c.TypeUtf8), std::string::npos) << text;
    }
    const std::string back = scratch_.File("back-" + format);
    const RunResult imported = Stockdb({"import", back, "--from", out, "--codepage", c.Page});
    ASSERT_TRUE(imported.Exited(0)) << imported.Describe();
    EXPECT_EQ(ReadFile(back + "/stockdat.dta"), ReadFile(db_ + "/stockdat.dta"));
    EXPECT_EQ(ReadFile(back + "/descx.idx"), ReadFile(db_ + "/descx.idx"));
    EXPECT_EQ(ReadFile(back + "/typex.idx"), ReadFile(db_ + "/typex.idx"));
  }
}

// STOCK_CODEPAGE does what --codepage does; and a letter the code page
// lacks is an error naming its row, column and character.
TEST_P(CodePageTest, TheSettingChoosesAndALetterTheCodePageLacksIsAnError) {
  const PageCase& c = GetParam();
  const std::string out = scratch_.File("out.csv");
  const RunResult exported = Stockdb({"export", db_, "--output", out}, {{"STOCK_CODEPAGE", c.Page}});
  ASSERT_TRUE(exported.Exited(0)) << exported.Describe();
  const std::string csv = ReadFile(out);
  EXPECT_NE(csv.find(c.DescriptionUtf8), std::string::npos) << csv;

  const RunResult as437 = Stockdb({"export", db_});
  ASSERT_TRUE(as437.Exited(0)) << as437.Describe();
  EXPECT_NE(as437.Stdout.find(c.DescriptionAs437), std::string::npos) << as437.Stdout;

  // Into 437 the letters of 850, 865 or 852 do not all go.
  const RunResult refused = Stockdb({"import", scratch_.File("back"), "--from", out, "--codepage", "437"});
  EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
  EXPECT_NE(refused.Stderr.find("row 2, column description: U+"), std::string::npos) << refused.Stderr;
  EXPECT_NE(refused.Stderr.find(" (which code page 437 lacks; "), std::string::npos) << refused.Stderr;
  EXPECT_NE(refused.Stderr.find(c.Page), std::string::npos) << "the code page that has it named: " << refused.Stderr;
}

// The printer stream keeps the record's bytes; lptview draws them in the
// code page it is told, as text and in the PDF.
TEST_P(CodePageTest, TheListingPrintsTheBytesAndThePreviewShowsTheLetters) {
  const PageCase& c = GetParam();
  RunOptions options;
  options.Env = {{"STOCK_DRIVE_C", db_}, {"STOCK_CODEPAGE", c.Page}};
  options.Args = {"C"};
  options.Input = "T";
  options.WorkingDirectory = scratch_.Path();
  const testing_support::ReportRun listing = testing_support::RunReport(programs::kQuendix, options, scratch_.Path());
  ASSERT_TRUE(listing.Process.Exited(0)) << listing.Process.Describe();
  EXPECT_NE(listing.Printer.find(c.Description), std::string::npos);

  const RunResult text = lptview_test::RunLptview({"--text", "--codepage", c.Page, listing.PrinterPath});
  ASSERT_TRUE(text.Exited(0)) << text.Describe();
  EXPECT_NE(text.Stdout.find(c.DescriptionUtf8), std::string::npos) << text.Stdout;
  EXPECT_NE(text.Stdout.find(c.TypeUtf8), std::string::npos) << text.Stdout;

  const RunResult unset = lptview_test::RunLptview({"--text", listing.PrinterPath});
  EXPECT_NE(unset.Stdout.find(c.DescriptionAs437), std::string::npos) << unset.Stdout;

  if (lptview_test::FindOnPath("pdftotext").empty()) GTEST_SKIP() << "pdftotext missing: install poppler-utils";
  const std::string pdf = scratch_.File("listing.pdf");
  RunOptions setting;
  setting.Args = {"--pdf", pdf, listing.PrinterPath};
  setting.Env = {{"STOCK_CODEPAGE", c.Page}};
  const RunResult drawn = RunProgram(programs::kLptview, setting);
  ASSERT_TRUE(drawn.Exited(0)) << drawn.Describe();
  const std::vector<std::string> pages = lptview_test::PdfPageTexts(pdf);
  ASSERT_FALSE(pages.empty());
  EXPECT_NE(pages[0].find(c.DescriptionUtf8), std::string::npos) << pages[0];
}

// physical shows the type of the group it prints on the screen.
TEST_P(CodePageTest, PhysicalShowsTheTypeInItsLetters) {
  const PageCase& c = GetParam();
  RunOptions options;
  options.Env = {{"STOCK_DRIVE_C", db_}, {"STOCK_CODEPAGE", c.Page}};
  options.Args = {"C"};
  options.Input = "60\r";
  options.WorkingDirectory = scratch_.Path();
  const testing_support::ReportRun report = testing_support::RunReport(programs::kPhysical, options, scratch_.Path());
  ASSERT_TRUE(report.Process.Exited(0)) << report.Process.Describe();
  EXPECT_NE(report.Printer.find(c.Type), std::string::npos);
  EXPECT_NE(report.Screen.find(c.TypeUtf8), std::string::npos) << report.Screen;
}

// STOCK_COMPANY, UTF-8, goes to the printer in the code page of the texts,
// as the printer that prints them has it.
TEST_P(CodePageTest, PhysicalPrintsTheCompanyInTheCodePage) {
  const PageCase& c = GetParam();
  RunOptions options;
  options.Env = {{"STOCK_DRIVE_C", db_}, {"STOCK_CODEPAGE", c.Page}, {"STOCK_COMPANY", c.DescriptionUtf8}};
  options.Args = {"C"};
  options.Input = "60\r";
  options.WorkingDirectory = scratch_.Path();
  const testing_support::ReportRun report = testing_support::RunReport(programs::kPhysical, options, scratch_.Path());
  ASSERT_TRUE(report.Process.Exited(0)) << report.Process.Describe();
  EXPECT_NE(report.Printer.find(c.Description + " "), std::string::npos);
  EXPECT_EQ(report.Printer.find('?'), std::string::npos);
}

// info says which code page the texts were read in and shows the
// description that reads most differently in 437.
TEST_P(CodePageTest, InfoShowsTheCodePageAndTheDescriptionsItChanges) {
  const PageCase& c = GetParam();
  const RunResult info = Stockdb({"info", db_, "--codepage", c.Page});
  ASSERT_TRUE(info.Exited(0)) << info.Describe();
  EXPECT_NE(info.Stdout.find(std::string("  code page       ") + c.Page +
                             " (--codepage or STOCK_CODEPAGE chooses; 437 unless told)\n"),
            std::string::npos)
      << info.Stdout;
  EXPECT_NE(info.Stdout.find(std::string("  record 1        \"") + c.DescriptionUtf8 + "\" (in 437: \"" +
                             c.DescriptionAs437 + "\")\n"),
            std::string::npos)
      << info.Stdout;
}

INSTANTIATE_TEST_SUITE_P(Pages, CodePageTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<PageCase>& info) { return std::string("Cp") + info.param.Page; });

// A code page there is none of: every program and tool refuses it before
// it reads or prints anything, naming the setting and the ones there are.
TEST(CodePageSettingTest, OneThereIsNoneOfIsRefused) {
  ScratchDir scratch;
  const std::string kList = "the code pages are 437, 737, 850, 852, 857, 860, 861, 863, 865, 866";
  const struct {
    std::string Program;
    std::vector<std::string> Args;
    std::string Setting;
    std::string Said;
  } cases[] = {
      {programs::kQuendix, {"C"}, "1252",
       "STOCK_CODEPAGE=1252 is no code page the texts can be read in; " + kList + "; nothing was printed or written"},
      {programs::kPhysical, {"C"}, "cp850",
       "STOCK_CODEPAGE=cp850 is no code page the texts can be read in; " + kList + "; nothing was printed or written"},
      {programs::kStockdb, {"export", scratch.Path()}, "1252",
       "stockdb: STOCK_CODEPAGE=1252 is no code page the texts can be read in; " + kList},
      {programs::kStockdb, {"info", scratch.Path(), "--codepage", "999"}, "",
       "stockdb: --codepage 999 is no code page the texts can be read in; " + kList},
      {programs::kLptview, {"--text", "/dev/null"}, "1252",
       "lptview: STOCK_CODEPAGE=1252 is no code page the texts can be read in; " + kList},
      {programs::kLptview, {"--text", "--codepage", "1252", "/dev/null"}, "",
       "lptview: --codepage 1252 is no code page the texts can be read in; " + kList},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Program + " " + c.Setting);
    RunOptions options;
    options.Args = c.Args;
    options.WorkingDirectory = scratch.Path();
    options.Env = {{"STOCK_DRIVE_C", scratch.Path()}, {"STOCK_LPT1", scratch.File("printer.out")}};
    if (!c.Setting.empty()) options.Env.emplace_back("STOCK_CODEPAGE", c.Setting);
    const RunResult run = RunProgram(c.Program, options);
    EXPECT_TRUE(run.Exited(2)) << run.Describe();
    EXPECT_NE(run.Stderr.find(c.Said), std::string::npos) << run.Stderr;
    EXPECT_FALSE(std::filesystem::exists(scratch.File("printer.out")));
    EXPECT_FALSE(std::filesystem::exists(scratch.File("stockdat.dta")));
  }
}

}  // namespace
