// The plain PDF (the Windows build's) as poppler reads it: its pages and
// their text as `pdftotext -layout` lays them out, and every word on the
// cells the cairo PDF of the Linux build puts it on, whatever its pitch and
// style.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"
#include "printout/cairo_pdf_sheets.h"
#include "printout/paper.h"
#include "printout/units.h"
#include "tests/printout/collected_sheets.h"

namespace {

using namespace std::string_literals;
using printout::FanfoldPaper;
using printout_test::Interpret;
using printout_test::PlainPdf;
using lptview_test::FindOnPath;
using lptview_test::PdfPageCount;
using lptview_test::PdfPageTexts;
using lptview_test::SplitLines;
using testing_support::PrintTo;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::WriteFile;

// One word as `pdftotext -bbox` places it, in points from the page's top
// left corner.
struct PlacedWord {
  int Page = 0;
  double Left = 0;
  double Right = 0;
  std::string Text;
};

double Attribute(const std::string& line, const std::string& name) {
  const size_t at = line.find(name + "=\"");
  return at == std::string::npos ? NAN : std::strtod(line.c_str() + at + name.size() + 2, nullptr);
}

std::vector<PlacedWord> PlacedWords(const std::string& pdf) {
  RunOptions options;
  options.Args = {"-bbox", "-enc", "UTF-8", pdf, "-"};
  const RunResult run = RunProgram(FindOnPath("pdftotext"), options);
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  std::vector<PlacedWord> words;
  int page = 0;
  for (const std::string& line : SplitLines(run.Stdout)) {
    if (line.find("<page ") != std::string::npos) ++page;
    const size_t open = line.find("<word ");
    if (open == std::string::npos) continue;
    const size_t text = line.find('>', open) + 1;
    words.push_back(PlacedWord{page, Attribute(line, "xMin"), Attribute(line, "xMax"),
                               line.substr(text, line.find("</word>") - text)});
  }
  return words;
}

std::string WritePlainPdf(const ScratchDir& dir, const std::string& name, const std::string& stream) {
  const std::string path = dir.File(name);
  WriteFile(path, PlainPdf(Interpret(stream, FanfoldPaper()), FanfoldPaper()));
  return path;
}

TEST(PlainPdfReadingTest, PagesAndTextAsTheReaderLaysThemOut) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  // Three sheets, the second fed out blank, the frame characters beyond
  // Courier's set.
  const std::string pdf = WritePlainPdf(
      dir, "out.pdf",
      "Stock (on hand) \\ 12.50\r\n\r\nCaf\x82 \xab\r\n\x0c\x0c"
      "\xc9\xcd\xcd\xbb Total \xe0\r\n"s);
  EXPECT_EQ(PdfPageCount(pdf), 3);
  const std::vector<std::string> pages = PdfPageTexts(pdf);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(SplitLines(pages[0]), (std::vector<std::string>{"Stock (on hand) \\ 12.50", "", "Café ½"}));
  EXPECT_EQ(SplitLines(pages[1]), std::vector<std::string>{});
  EXPECT_EQ(SplitLines(pages[2]), std::vector<std::string>{"???? Total ?"});
}

// A stream and its words, each where the cairo PDF has it: the same page,
// the same left and right edge (its first cell's start, its last cell's
// end) within a tenth of a point, a tenth of a dot; cairo's own edges drift
// that much along a condensed line. On the plain PDF's last page the word
// furthest right ends where its last cell does.
struct CellsCase {
  const char* Name;
  std::string Stream;
  int FurthestEnd;  // units right of the left margin
};

class PlainPdfCellsTest : public testing::TestWithParam<CellsCase> {};

TEST_P(PlainPdfCellsTest, WordsOnTheCairoCells) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  const printout_test::Printout document = Interpret(GetParam().Stream, FanfoldPaper());
  WriteFile(dir.File("plain.pdf"), PlainPdf(document, FanfoldPaper()));
  printout_test::StringSink cairoBytes;
  printout::CairoPdfSheets cairoPdf(FanfoldPaper(), cairoBytes, "lptview");
  for (const auto& sheet : document.Sheets) cairoPdf.TakeSheet(sheet);
  ASSERT_TRUE(cairoPdf.Finish().IsOk());
  WriteFile(dir.File("cairo.pdf"), cairoBytes.Bytes);
  const std::vector<PlacedWord> plain = PlacedWords(dir.File("plain.pdf"));
  const std::vector<PlacedWord> cairo = PlacedWords(dir.File("cairo.pdf"));
  ASSERT_EQ(plain.size(), cairo.size());
  ASSERT_FALSE(plain.empty());
  for (size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(cairo[i].Text);
    EXPECT_EQ(plain[i].Text, cairo[i].Text);
    EXPECT_EQ(plain[i].Page, cairo[i].Page);
    EXPECT_NEAR(plain[i].Left, cairo[i].Left, 0.1);
    EXPECT_NEAR(plain[i].Right, cairo[i].Right, 0.1);
  }
  double furthest = 0;
  for (const PlacedWord& word : plain) {
    if (word.Page == plain.back().Page) furthest = std::max(furthest, word.Right);
  }
  EXPECT_NEAR(furthest, printout::UnitsToPoints(FanfoldPaper().LeftMargin + GetParam().FurthestEnd), 0.01);
}

INSTANTIATE_TEST_SUITE_P(
    Pitches, PlainPdfCellsTest,
    testing::Values(
        CellsCase{"Pica", "Item  Description  Qty\r\n  Indented 12.00\r\n"s, 22 * 108},
        CellsCase{"CondensedFullLine", "\x0f" + std::string(60, 'A') + " " + std::string(76, 'B') + "\r\n"s,
                  137 * 63},
        CellsCase{"DoubleWidthThenPica", "\x1bW\x01TITLE\x1bW\x00 after\r\n\x0eWIDE\x14 line\r\n"s,
                  5 * 216 + 6 * 108},
        CellsCase{"EliteAndFifteen", "\x1bM" "elite pitch\r\n\x1bg" "fifteen pitch\r\n"s, 11 * 90},
        CellsCase{"Styles", "\x1b" "Ebold\x1b" "F \x1b" "4italic\x1b" "5 \x1b-\x01under line\x1b-\x00 plain\r\n"s,
                  28 * 108},
        CellsCase{"SheetsAndMargin", std::string(70, '\n') + "on the second sheet\r\n\x0c" "third (x)\r\n"s,
                  9 * 108}),
    testing_support::CaseName());


}  // namespace
