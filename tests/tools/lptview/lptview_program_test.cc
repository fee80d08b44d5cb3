// lptview as a user runs it: the command line and exit codes, the warnings
// about codes it does not show, and what lands in the PDF and PNG files.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"

namespace {

using namespace std::string_literals;
using lptview_test::PdfPageCount;
using lptview_test::PdfPageTexts;
using lptview_test::RunLptview;
using lptview_test::SplitLines;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::WriteFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int exit_code;
  std::string stderr_start;  // "" when nothing goes to standard error
  std::string stdout_start;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class LptviewExitTest : public testing::TestWithParam<ExitCase> {};

TEST_P(LptviewExitTest, ExitsWith) {
  ScratchDir dir;
  const auto& c = GetParam();
  const RunResult run = RunLptview(c.args, "AB\r\n");
  EXPECT_TRUE(run.Exited(c.exit_code)) << run.Describe();
  EXPECT_EQ(run.Stderr.substr(0, c.stderr_start.size()), c.stderr_start) << run.Stderr;
  if (c.stderr_start.empty()) {
    EXPECT_EQ(run.Stderr, "");
  }
  EXPECT_EQ(run.Stdout.substr(0, c.stdout_start.size()), c.stdout_start);
  if (c.exit_code == 2) {
    EXPECT_TRUE(Contains(run.Stderr, "\nusage: lptview")) << run.Stderr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LptviewExitTest,
    testing::Values(
        ExitCase{"TextFromStandardInput", {"--text"}, 0, "", "AB\n"},
        ExitCase{"Help", {"--help"}, 0, "", "usage: lptview"},
        ExitCase{"NoMode", {}, 2, "lptview: no output chosen", ""},
        ExitCase{"TwoModes", {"--text", "--pdf", "x.pdf"}, 2,
                 "lptview: choose one of --pdf, --png and --text", ""},
        ExitCase{"UnknownPaper", {"--text", "--paper", "a3"}, 2, "lptview: --paper: \"a3\"", ""},
        ExitCase{"MissingInput", {"--text", "/nonexistent/report.prn"}, 1,
                 "lptview: cannot open /nonexistent/report.prn: No such file or directory\n", ""},
        ExitCase{"UnwritablePdf", {"--pdf", "/nonexistent/report.pdf"}, 1,
                 "lptview: cannot write /nonexistent/report.pdf", ""},
        ExitCase{"UnwritablePng", {"--png", "/nonexistent/page"}, 1,
                 "lptview: cannot write /nonexistent/page-1.png", ""}),
    [](const testing::TestParamInfo<ExitCase>& p) { return p.param.name; });

TEST(LptviewWarningTest, OneLinePerSkippedCodeWithItsCount) {
  const std::string stream =
      "\x1bx\x01" "Draft\x1bq\x01" " text\x07\r\n"
      "\x1bz\x1b*\x00\x04\x00" "\r\n\x0c\x1b" "graphics skipped\x1bz\r\n"
      "\x1bz\x07" "end\r\n"s;
  const RunResult run = RunLptview({"--text"}, stream);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stdout, "Draft text\ngraphics skipped\nend\n");
  EXPECT_EQ(SplitLines(run.Stderr),
            (std::vector<std::string>{"lptview: skipped 1 x ESC x (letter quality or draft)",
                                      "lptview: skipped 1 x ESC q (character style)",
                                      "lptview: skipped 2 x BEL (bell)",
                                      "lptview: skipped 3 x ESC z (unknown)",
                                      "lptview: skipped 1 x ESC * (bit image graphics)"}));
}

TEST(LptviewWarningTest, PdfOfAStreamWithUnknownCodesHoldsItsText) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  WriteFile(dir / "in.prn", "\x1bzFirst\x1b~\x05 line\r\n\x0c\x1bzSecond sheet\r\n"s);
  const RunResult run = RunLptview({"--pdf", dir / "out.pdf", dir / "in.prn"});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(SplitLines(run.Stderr),
            (std::vector<std::string>{"lptview: skipped 2 x ESC z (unknown)",
                                      "lptview: skipped 1 x ESC ~ (unknown)",
                                      "lptview: skipped 1 x ENQ (control code)"}));
  const auto pages = PdfPageTexts(dir / "out.pdf");
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(Contains(pages[0], "First line")) << pages[0];
  EXPECT_TRUE(Contains(pages[1], "Second sheet")) << pages[1];
}

struct PaperCase {
  const char* paper;
  const char* size;  // as pdfinfo reports it
};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.paper; }

class LptviewPaperTest : public testing::TestWithParam<PaperCase> {};

TEST_P(LptviewPaperTest, PageIsThePaper) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  const RunResult run = RunLptview({"--pdf", dir / "out.pdf", "--paper", GetParam().paper}, "A");
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  RunOptions options;
  options.Args = {dir / "out.pdf"};
  const RunResult info = RunProgram(lptview_test::FindOnPath("pdfinfo"), options);
  const size_t at = info.Stdout.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info.Stdout;
  const std::string line = info.Stdout.substr(at, info.Stdout.find('\n', at) - at);
  EXPECT_TRUE(Contains(line, GetParam().size)) << line;
}

INSTANTIATE_TEST_SUITE_P(Papers, LptviewPaperTest,
                         testing::Values(PaperCase{"fanfold", "612 x 792 pts"},
                                         PaperCase{"letter", "612 x 792 pts"},
                                         PaperCase{"a4", "595.2"}));

// The dark pixels of a PNG: how many, and the box around them.
struct Ink {
  int width = 0;
  int height = 0;
  int dark = 0;
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Ink InkOf(const std::string& png) {
  Ink ink;
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(image);
    ink.width = cairo_image_surface_get_width(image);
    ink.height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < ink.height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < ink.width; ++x) {
        if ((row[x] & 0xFF) < 128) {  // the blue channel of a grey pixel
          ++ink.dark;
          ink.left = std::min(ink.left, x);
          ink.right = std::max(ink.right, x);
          ink.top = std::min(ink.top, y);
          ink.bottom = std::max(ink.bottom, y);
        }
      }
    }
  }
  cairo_surface_destroy(image);
  return ink;
}

TEST(LptviewPngTest, OneImagePerSheetWithThePrintInsideThePaper) {
  ScratchDir dir;
  // Sheet 1: a full 80 columns on the first and the 66th line. Sheet 2: one
  // condensed line of 137 columns. Sheet 3: blank, fed by a second form feed.
  std::string stream = std::string(80, 'M') + "\r\n";
  for (int i = 0; i < 64; ++i) stream += "\r\n";
  stream += std::string(80, 'W') + "\r\n\x0f" + std::string(137, 'H') + "\r\n\x0c\x0c";
  WriteFile(dir / "in.prn", stream);
  const RunResult run = RunLptview({"--png", dir / "page", "--dpi", "100", dir / "in.prn"});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  ASSERT_TRUE(std::filesystem::exists(dir / "page-3.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "page-4.png"));

  const Ink first = InkOf(dir / "page-1.png");
  EXPECT_EQ(first.width, 850);  // 8.5 x 11 inch at 100 dpi
  EXPECT_EQ(first.height, 1100);
  EXPECT_GE(first.left, 24);     // the quarter-inch margin
  EXPECT_LE(first.left, 30);
  EXPECT_LE(first.right, 826);   // 80 columns end 8.25 inch in
  EXPECT_GE(first.right, 815);
  EXPECT_LE(first.top, 3);       // the first line at the top of the form
  EXPECT_GE(first.bottom, 1090);  // the 66th at its foot, whole
  EXPECT_LT(first.bottom, 1100);

  const Ink second = InkOf(dir / "page-2.png");
  EXPECT_GE(second.left, 24);
  EXPECT_LE(second.right, 826);  // 137 condensed columns are just under 8 inch
  EXPECT_GE(second.right, 815);
  EXPECT_LT(second.bottom, 20);  // one line

  const Ink third = InkOf(dir / "page-3.png");
  EXPECT_EQ(third.width, 850);
  EXPECT_EQ(third.dark, 0);
}

}  // namespace
