// Where the sheets land on a Windows printer's page: the part the print
// head reaches, from the left margin across the carriage and down the whole
// form, inside the printable area, at full size where it fits. The drawing
// itself is checked end to end, through Wine's printer driver
// (tests/windows/end_to_end.sh), which also runs EveryStyleOnAPrinter below
// on a printer of its own and reads the job back.
#include "platform/windows_sheet_painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/print_job.h"
#include "printout/paper.h"
#include "tests/support/named_case.h"

namespace platform::testing {
namespace {

using testing_support::PrintTo;

struct Case {
  std::string Name;
  PrinterPage Page;
  double Scale;
  // Pixels of the printable area where the left margin and the top of
  // the sheet land.
  double MarginX;
  double TopY;
};

class PlaceSheetTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlaceSheetTest, HeadsReachFitsThePrintableArea) {
  const Case& c = GetParam();
  const printout::Paper paper = printout::FanfoldPaper();
  const SheetPlacement place = PlaceSheet(paper, c.Page);
  EXPECT_NEAR(place.Scale, c.Scale, 1e-4);
  const double margin = 18;  // the left margin, a quarter inch, in points
  EXPECT_NEAR(place.OriginX + place.ScaleX * margin, c.MarginX, 0.01);
  EXPECT_NEAR(place.OriginY, c.TopY, 0.01);
  // The carriage's end and the form's bottom never pass the printable area.
  EXPECT_LE(place.OriginX + place.ScaleX * (margin + 8 * 72), c.Page.PrintableWidth + 0.01);
  EXPECT_LE(place.OriginY + place.ScaleY * 11 * 72, c.Page.PrintableHeight + 0.01);
  EXPECT_NEAR(place.ScaleX, place.Scale * c.Page.PixelsPerInchX / 72.0, 1e-9);
  EXPECT_NEAR(place.ScaleY, place.Scale * c.Page.PixelsPerInchY / 72.0, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PlaceSheetTest,
    ::testing::Values(
        // Wine's PostScript driver: A4 at 300 dpi, a quarter inch all round
        // it cannot print on. 8 inch of carriage is wider than its 7.76.
        Case{"A4", {300, 300, 2329, 3358, 75, 75}, 2329 / 2400.0, 0, 0},
        // Letter at 600 dpi with the same margins: the carriage fits across,
        // the 11 inch form does not fit its 10.5 inch down.
        Case{"Letter", {600, 600, 4800, 6300, 150, 150}, 10.5 / 11, 0, 0},
        // Legal, 300 dpi, a sixth of an inch it cannot print on: room for
        // the whole form, which stays where it lay across (the margin a
        // quarter inch from the paper's edge) and comes down to the first
        // line it can print.
        Case{"Legal", {300, 300, 2450, 4100, 50, 50}, 1, 75 - 50, 0},
        // A page without margins, as large as the sheet: the sheet on it
        // as it was on the fanfold.
        Case{"Borderless", {300, 300, 2550, 3300, 0, 0}, 1, 75, 0},
        // Pixels that are not square.
        Case{"Draft", {360, 180, 2880, 1890, 0, 0}, 10.5 / 11, 360 / 4.0 * 10.5 / 11, 0}),
    testing_support::CaseName());

// Two sheets: the first a line of each style the reports do not use
// themselves (a saved printout may), the second one line.
TEST(GdiSheetsTest, EveryStyleOnAPrinter) {
  const char* printer = std::getenv("STOCK_TEST_PRINTER");
  if (printer == nullptr) {
    GTEST_SKIP() << "STOCK_TEST_PRINTER names no printer to draw on (tests/windows/end_to_end.sh names one)";
  }
  static constexpr char kStream[] =
      "plain \x1b" "Ebold\x1b" "F \x1b" "4italic\x1b" "5 \x1b-\x01underlined\x1b-\x00 \x0f" "condensed\x12 "
      "\x1bW\x01wide\x1bW\x00\r\n\x0csecond sheet\r\n";
  const std::string_view stream(kStream, sizeof kStream - 1);
  int error = 0;
  std::string why;
  const std::unique_ptr<PrintJob> job =
      StartPrintJob(printer, JobKind::kRendered, text::CodePage::k437, "every style", error, why);
  ASSERT_NE(job, nullptr) << error << ": " << why;
  // A command cut in two by the writes, as the printer's blocks may cut one.
  const size_t cut = stream.find("\x1b-") + 1;
  ASSERT_EQ(job->Write(stream.substr(0, cut)), 0) << job->Failure();
  ASSERT_EQ(job->Write(stream.substr(cut)), 0) << job->Failure();
  EXPECT_EQ(job->Finish(), 0) << job->Failure();
}

}  // namespace
}  // namespace platform::testing
