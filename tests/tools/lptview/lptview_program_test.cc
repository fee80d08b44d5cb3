// lptview as a user runs it: the command line and exit codes, the warnings
// about codes it does not show, what lands in the PDF and PNG files, and the
// PDF on standard output for a print spooler.
#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/restricted_run.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/lptview/preview_runs.h"

namespace {

using namespace std::string_literals;
using lptview_test::BrokenOutput;
using lptview_test::PdfPageCount;
using lptview_test::PdfPageTexts;
using lptview_test::RunLptview;
using lptview_test::SplitLines;
using testing_support::PrintTo;
using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;
using testing_support::ScratchDir;
using testing_support::WriteFile;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One run of the program with "AB" on standard input, and what it must answer. The two texts are
// compared as beginnings, so a row can stop before the wording that does not matter to it.
struct ExitCase {
  const char* Name;
  std::vector<std::string> Args;
  int ExitCode;
  std::string StderrStart;  // "" when nothing goes to standard error
  // An empty string here checks nothing, unlike an empty StderrStart, which demands silence.
  std::string StdoutStart;
};

class LptviewExitTest : public testing::TestWithParam<ExitCase> {};

TEST_P(LptviewExitTest, ExitsWith) {
  ScratchDir dir;
  const auto& c = GetParam();
  const RunResult run = RunLptview(c.Args, "AB\r\n");
  // Rows that name no input file read this line; the carriage return must not reach the text
  // output, which is "AB\n".
  EXPECT_TRUE(run.Exited(c.ExitCode)) << run.Describe();
  // substr from 0 does not throw on a shorter text, so output that is cut off or absent shows up
  // as a plain mismatch.
  EXPECT_EQ(run.Stderr.substr(0, c.StderrStart.size()), c.StderrStart) << run.Stderr;
  // An empty beginning matches any text, so silence needs a check of its own.
  if (c.StderrStart.empty()) {
    EXPECT_EQ(run.Stderr, "");
  }
  EXPECT_EQ(run.Stdout.substr(0, c.StdoutStart.size()), c.StdoutStart);
  // Code 2 is for a command line that is refused, and then the usage follows the message. The
  // leading line break in the search makes sure that the message comes first.
  if (c.ExitCode == 2) {
    EXPECT_TRUE(Contains(run.Stderr, "\nusage: lptview")) << run.Stderr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, LptviewExitTest,
    testing::Values(
        ExitCase{"TextFromStandardInput", {"--text"}, 0, "", "AB\n"},
        ExitCase{"Help", {"--help"}, 0, "", "usage: lptview"},
        ExitCase{"Version", {"--version"}, 0, "", "lptview " STOCK_VERSION "\n"},
        ExitCase{"PdfOnStandardOutput", {"--pdf", "-"}, 0, "", "%PDF-"},
        ExitCase{"TwentyFourPins", {"--text", "--pins", "24"}, 0, "", "AB\n"},
        ExitCase{"TopMargin", {"--text", "--top-margin", "1.5"}, 0, "", "AB\n"},
        ExitCase{"UnknownPins", {"--text", "--pins", "18"}, 2, "lptview: --pins: \"18\"", ""},
        ExitCase{"TopMarginTooLarge", {"--text", "--top-margin", "12"}, 2,
                 "lptview: --top-margin: \"12\" leaves no room", ""},
        ExitCase{"PngToStandardOutput", {"--png", "-"}, 2,
                 "lptview: --png: the images go to files", ""},
        ExitCase{"NoMode", {}, 2, "lptview: no output chosen", ""},
        ExitCase{"TwoModes", {"--text", "--pdf", "x.pdf"}, 2,
                 "lptview: choose one of --pdf, --png, --text and --print", ""},
        ExitCase{"UnknownPaper", {"--text", "--paper", "a3"}, 2, "lptview: --paper: \"a3\"", ""},
        ExitCase{"MissingInput", {"--text", "/nonexistent/report.prn"}, 1,
                 "lptview: cannot open /nonexistent/report.prn: No such file or directory\n", ""},
        ExitCase{"DirectoryAsInput", {"--text", "/"}, 1, "lptview: cannot read /: Is a directory\n", ""},
        // Opened, and refused at the first read: the address 0 of the process.
        ExitCase{"InputThatFailsToRead", {"--text", "/proc/self/mem"}, 1,
                 "lptview: cannot read /proc/self/mem: Input/output error\n", ""},
        ExitCase{"UnwritablePdf", {"--pdf", "/nonexistent/report.pdf"}, 1,
                 "lptview: cannot write /nonexistent/report.pdf", ""},
        ExitCase{"UnwritablePng", {"--png", "/nonexistent/page"}, 1,
                 "lptview: cannot write /nonexistent/page-1.png", ""}),
    testing_support::CaseName());

// The exit table compares the beginning of the output, so a second line would pass there; this
// test compares all of it.
TEST(LptviewProgramTest, VersionIsOneLine) {
  const RunResult run = RunLptview({"--version"});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stdout, "lptview " STOCK_VERSION "\n");
  EXPECT_EQ(run.Stderr, "");
}

// --help and --version answer and end: whatever else the command line asks
// for is neither read nor written.
TEST(LptviewProgramTest, HelpAndVersionCreateAndOpenNothing) {
  for (const char* answer : {"--help", "--version"}) {
    ScratchDir dir;
    RunOptions options;
    // The relative name out.pdf would land in this directory, so the check for an empty directory
    // below would catch it.
    options.WorkingDirectory = dir.Path();
    // --pdf stands before the answering option and is already read by then, yet its file must not
    // be created. The input does not exist, so opening it would end in exit 1.
    options.Args = {"--pdf", "out.pdf", answer, "missing.prn"};
    const RunResult run = RunProgram(lptview_test::kLptview, options);
    EXPECT_TRUE(run.Exited(0)) << answer << ": " << run.Describe();
    EXPECT_EQ(run.Stderr, "") << answer;
    EXPECT_FALSE(run.Stdout.empty()) << answer;
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << answer << " left a file";
  }
  const RunResult help = RunLptview({"--help"});
  // rfind with position 0 can match nowhere but at the start, which makes it a test for a prefix.
  EXPECT_EQ(help.Stdout.rfind("usage: lptview (--pdf FILE | --png PREFIX | --text)", 0), 0u)
      << help.Stdout;
}

// With --pdf - the PDF is all that goes to standard output: the warnings go
// to standard error, and the PDF is the one --pdf FILE writes.
TEST(LptviewPdfOutputTest, StandardOutputHoldsThePdfAndNothingElse) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  // An unknown escape and a bell cause two warnings, which would spoil the PDF if they went to the
  // same stream. Two form feeds make three sheets.
  const std::string stream = "\x1bzFirst sheet\x07\r\n\x0cSecond\r\n\x0cThird\r\n"s;
  WriteFile(dir.File("in.prn"), stream);
  const RunResult piped = RunLptview({"--pdf", "-"}, stream);
  ASSERT_TRUE(piped.Exited(0)) << piped.Describe();
  EXPECT_EQ(SplitLines(piped.Stderr),
            (std::vector<std::string>{"lptview: skipped 1 x ESC z (unknown)",
                                      "lptview: skipped 1 x BEL (bell)"}));
  EXPECT_EQ(piped.Stdout.rfind("%PDF-", 0), 0u);
  // Without six bytes the subtraction in the next check would wrap round and substr would throw.
  ASSERT_GE(piped.Stdout.size(), 6u);
  // The end marker and its line break must be the last bytes, so nothing may be written after the
  // PDF.
  EXPECT_EQ(piped.Stdout.substr(piped.Stdout.size() - 6), "%%EOF\n");
  WriteFile(dir.File("piped.pdf"), piped.Stdout);

  const RunResult toFile = RunLptview({"--pdf", dir.File("file.pdf"), dir.File("in.prn")});
  ASSERT_TRUE(toFile.Exited(0)) << toFile.Describe();
  EXPECT_EQ(toFile.Stdout, "");
  EXPECT_EQ(PdfPageCount(dir.File("piped.pdf")), 3);
  EXPECT_EQ(PdfPageTexts(dir.File("piped.pdf")), PdfPageTexts(dir.File("file.pdf")));
  // Text that slipped into the pipe, even where a PDF reader ignores it, would make the piped copy
  // longer than the file.
  EXPECT_EQ(piped.Stdout.size(), testing_support::ReadFile(dir.File("file.pdf")).size());
}

struct BrokenCase {
  const char* Name;
  std::vector<std::string> Args;
  BrokenOutput Output;
  std::string Message;  // the whole of standard error
  // A few bytes of printout wait whole for the last flush; 200 lines go out
  // on the way.
  bool ShortPrintout = false;
};

class LptviewBrokenOutputTest : public testing::TestWithParam<BrokenCase> {};

// A standard output that takes nothing is an error: exit 1 and a message,
// never a death by SIGPIPE.
TEST_P(LptviewBrokenOutputTest, FailsWithAMessage) {
  ScratchDir dir;
  std::string stream = "AB\r\n";
  if (!GetParam().ShortPrintout) {
    for (int i = 0; i < 200; ++i) stream += "Line " + std::to_string(i) + "\r\n";
  }
  WriteFile(dir.File("in.prn"), stream);
  std::vector<std::string> args = GetParam().Args;
  args.push_back(dir.File("in.prn"));
  const RunResult run = lptview_test::RunLptviewIntoBrokenOutput(args, GetParam().Output);
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_EQ(run.Stderr, GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LptviewBrokenOutputTest,
    testing::Values(
        BrokenCase{"PdfToFullDevice", {"--pdf", "-"}, BrokenOutput::kFullDevice,
                   "lptview: cannot write the PDF to standard output: No space left on device\n"},
        BrokenCase{"PdfToClosedPipe", {"--pdf", "-"}, BrokenOutput::kClosedPipe,
                   "lptview: cannot write the PDF to standard output: Broken pipe\n"},
        BrokenCase{"ShortPdfToClosedPipe", {"--pdf", "-"}, BrokenOutput::kClosedPipe,
                   "lptview: cannot write the PDF to standard output: Broken pipe\n", true},
        BrokenCase{"TwentyFourPinPdfToClosedPipe", {"--pdf=-", "--pins=24", "--top-margin=1"},
                   BrokenOutput::kClosedPipe,
                   "lptview: cannot write the PDF to standard output: Broken pipe\n"},
        BrokenCase{"ShortPdfToFullDevice", {"--pdf", "-"}, BrokenOutput::kFullDevice,
                   "lptview: cannot write the PDF to standard output: No space left on device\n", true},
        BrokenCase{"TextToFullDevice", {"--text"}, BrokenOutput::kFullDevice,
                   "lptview: cannot write the text to standard output: No space left on device\n"},
        BrokenCase{"ShortTextToFullDevice", {"--text"}, BrokenOutput::kFullDevice,
                   "lptview: cannot write the text to standard output: No space left on device\n", true},
        BrokenCase{"HelpToFullDevice", {"--help"}, BrokenOutput::kFullDevice, ""},
        BrokenCase{"VersionToFullDevice", {"--version"}, BrokenOutput::kFullDevice, ""}),
    testing_support::CaseName());

// Where a PDF or the PNG images go when there is no room for them.
enum class FullPlace {
  kDevice,      // /dev/full itself, or a link to it named as the image
  kFileSystem,  // a file in a file system with no room left
};

struct FullDiskCase {
  const char* Name;
  const char* Mode;  // --pdf or --png
  FullPlace Place;
  int Sheets;  // one sheet of two letters: the whole PDF waits for the last flush
};

class LptviewFullDiskTest : public testing::TestWithParam<FullDiskCase> {};

// A file that cannot be written whole is an error, however little of it
// there is: exit 1 and a message naming the file, its reason and what to do.
TEST_P(LptviewFullDiskTest, ExitsOneNamingTheFileAndWhatToDo) {
  const FullDiskCase& c = GetParam();
  ScratchDir dir;
  std::string stream = "AB\r\n";
  for (int sheet = 1; sheet < c.Sheets; ++sheet) stream += "\x0cSheet " + std::to_string(sheet) + "\r\n";
  WriteFile(dir.File("in.prn"), stream);
  const bool pdf = std::string(c.Mode) == "--pdf";
  std::vector<std::string> runUnder;
  std::string output, written;
  if (c.Place == FullPlace::kDevice) {
    output = pdf ? "/dev/full" : dir.File("page");
    written = pdf ? output : output + "-1.png";
    if (!pdf) std::filesystem::create_symlink("/dev/full", written);
  } else {
    std::filesystem::create_directory(dir.File("full"));
    std::string whyNot;
    const auto prefix = testing_support::WithFullFileSystem(dir.File("full"), &whyNot);
    if (!prefix) GTEST_SKIP() << whyNot;
    runUnder = *prefix;
    output = dir.File(pdf ? "full/report.pdf" : "full/page");
    written = pdf ? output : output + "-1.png";
  }
  RunOptions options;
  options.Args = {c.Mode, output, dir.File("in.prn")};
  const RunResult run = testing_support::RunProgramUnder(runUnder, lptview_test::kLptview, options);
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_EQ(run.Stderr,
            "lptview: cannot write " + written + ": No space left on device; free some space or name another file\n");
  EXPECT_EQ(run.Stdout, "");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LptviewFullDiskTest,
    testing::Values(FullDiskCase{"ShortPdfOntoFullDevice", "--pdf", FullPlace::kDevice, 1},
                    FullDiskCase{"LongPdfOntoFullDevice", "--pdf", FullPlace::kDevice, 200},
                    FullDiskCase{"ShortPngOntoFullDevice", "--png", FullPlace::kDevice, 1},
                    FullDiskCase{"ShortPdfOntoFullDisk", "--pdf", FullPlace::kFileSystem, 1},
                    FullDiskCase{"LongPdfOntoFullDisk", "--pdf", FullPlace::kFileSystem, 200},
                    FullDiskCase{"ShortPngOntoFullDisk", "--png", FullPlace::kFileSystem, 1}),
    testing_support::CaseName());

TEST(LptviewWarningTest, OneLinePerSkippedCodeWithItsCount) {
  // ESC * carries mode 0 and the count 4 + 0 * 256 = 4, so the next four bytes, CR, LF, FF and
  // ESC, are image data. They must be swallowed: otherwise a line and a sheet would end there and
  // the "g" of "graphics" would be taken for an escape code. The literals are split where a letter
  // such as the "D" of "Draft" would extend the hex escape before it, and the s suffix keeps the
  // zero bytes.
  const std::string stream =
      "\x1bx\x01" "Draft\x1bq\x01" " text\x07\r\n"
      "\x1bz\x1b*\x00\x04\x00" "\r\n\x0c\x1b" "graphics skipped\x1bz\r\n"
      "\x1bz\x07" "end\r\n"s;
  const RunResult run = RunLptview({"--text"}, stream);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stdout, "Draft text\ngraphics skipped\nend\n");
  // The codes are listed in the order in which each first appears, not by count: BEL with 2 stands
  // before ESC z with 3.
  EXPECT_EQ(SplitLines(run.Stderr),
            (std::vector<std::string>{"lptview: skipped 1 x ESC x (letter quality or draft)",
                                      "lptview: skipped 1 x ESC q (character style)",
                                      "lptview: skipped 2 x BEL (bell)",
                                      "lptview: skipped 3 x ESC z (unknown)",
                                      "lptview: skipped 1 x ESC * (bit image graphics)"}));
}

// Input that is plainly no printer output is named for what it looks like,
// and rendered all the same; a printer stream, plain text and a file
// that merely starts like one ("MZ" in a text) are not.
TEST(LptviewWarningTest, InputThatIsPlainlyNotPrinterOutputIsNamed) {
  // "MZ" and 58 zeros fill 60 bytes. At offset 60 a DOS header holds the little-endian offset of
  // the new header, here 0x40 = 64, which is exactly where "PE" follows.
  const std::string program = "MZ" + std::string(58, '\0') + "\x40\0\0\0"s + "PE\0\0"s;
  // Literals with zero bytes need the s suffix, or the string would end at the first zero. The tar
  // mark sits at offset 257, behind the header fields, so a check of the first few bytes would
  // miss it. "MZ was here" has the two letters of a program but no header behind them.
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Looks;  // nullptr: no warning
  } cases[] = {
      {"elf", "\x7f" "ELF\x02\x01\x01"s, "an executable (ELF)"},
      {"pdf", "%PDF-1.7\n%\xe2\xe3\n", "a PDF document"},
      {"zip", "PK\x03\x04\x14\0"s, "a ZIP archive (or an office document)"},
      {"gzip", "\x1f\x8b\x08\0"s, "a gzip archive"},
      {"png", "\x89PNG\r\n\x1a\n", "a PNG image"},
      {"sqlite", "SQLite format 3\0more"s, "a SQLite database"},
      {"tar", std::string(257, 'x') + "ustar", "a tar archive"},
      {"dos program", program, "a DOS or Windows program"},
      {"printer stream", "\x1b\x0f" "Page:1\r\n\x0c", nullptr},
      {"plain text", "MZ was here\r\n", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const RunResult run = RunLptview({"--text"}, c.Bytes);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    const std::vector<std::string> lines = SplitLines(run.Stderr);
    const std::string warning =
        c.Looks == nullptr ? ""
                           : "lptview: the input looks like " + std::string(c.Looks) +
                                 ", not printer output; it is rendered as printed anyway";
    // Binary input also causes warnings about skipped codes, so just the first line is looked at,
    // and only if it is the one about the input. The expected warning must therefore come before
    // all others. The test for an empty list protects front().
    EXPECT_EQ(lines.empty() ? "" : lines.front().rfind("lptview: the input", 0) == 0 ? lines.front() : "", warning)
        << run.Stderr;
  }
}

// A program names its newer header by a 32-bit offset at byte 60: any
// offset at all, up to 0xFFFFFFFF, is some file's, and only one whose tag
// lies wholly inside the file makes it a program. Either way the input is
// rendered and the run ends well.
TEST(LptviewWarningTest, AnyHeaderOffsetOfAProgramIsTakenAsItIs) {
  // 71 bytes: "MZ", the offset at 60, then "PE\0\0" at 64 and "NE" at 69.
  const auto program = [](uint32_t offset) {
    std::string bytes = "MZ" + std::string(58, '\0');
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((offset >> (8 * i)) & 0xFF);
    return bytes + "PE\0\0x"s + "NE";
  };
  const struct {
    const char* Name;
    uint32_t Offset;
    bool Named;
  } cases[] = {
      {"last offset of all", 0xFFFFFFFF, false},
      {"one before it", 0xFFFFFFFE, false},
      {"past 2 GiB", 0x80000000, false},
      {"at the end", 71, false},
      {"its tag cut by the end", 70, false},
      {"its tag the last two bytes", 69, true},
      {"right after the old header", 64, true},
      {"inside the old header", 63, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string bytes = program(c.Offset);
    ASSERT_EQ(bytes.size(), 71u);
    const RunResult run = RunLptview({"--text"}, bytes);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    // Then the NULs of the old header, skipped and counted.
    const std::vector<std::string> lines = SplitLines(run.Stderr);
    ASSERT_FALSE(lines.empty()) << run.Describe();
    EXPECT_EQ(lines.front().rfind("lptview: the input", 0) == 0 ? lines.front() : "",
              c.Named ? "lptview: the input looks like a DOS or Windows program, not printer output; it is rendered "
                        "as printed anyway"
                      : "")
        << run.Describe();
    EXPECT_EQ(lines.back().rfind("lptview: skipped ", 0), 0u) << run.Describe();
  }
}

TEST(LptviewWarningTest, PdfOfAStreamWithUnknownCodesHoldsItsText) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  // The unknown ESC ~ is dropped without an argument, so the byte 5 after it is counted as a code
  // of its own, ENQ. With both gone, "First" and " line" must join into one piece of text.
  WriteFile(dir.File("in.prn"), "\x1bzFirst\x1b~\x05 line\r\n\x0c\x1bzSecond sheet\r\n"s);
  const RunResult run = RunLptview({"--pdf", dir.File("out.pdf"), dir.File("in.prn")});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(SplitLines(run.Stderr),
            (std::vector<std::string>{"lptview: skipped 2 x ESC z (unknown)",
                                      "lptview: skipped 1 x ESC ~ (unknown)",
                                      "lptview: skipped 1 x ENQ (control code)"}));
  const auto pages = PdfPageTexts(dir.File("out.pdf"));
  // The checks below index both pages, so a wrong count has to end the test here.
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_TRUE(Contains(pages[0], "First line")) << pages[0];
  EXPECT_TRUE(Contains(pages[1], "Second sheet")) << pages[1];
}

struct PaperCase {
  const char* Paper;
  // A4 is 210 mm wide, 595.276 points, and the case gives just the start of that number, so the
  // digits after the first decimal do not matter. Fanfold and letter are both 8.5 x 11 inches, 612
  // x 792 points.
  const char* Size;  // as pdfinfo reports it
};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << c.Paper; }

class LptviewPaperTest : public testing::TestWithParam<PaperCase> {};

TEST_P(LptviewPaperTest, PageIsThePaper) {
  SKIP_WITHOUT_PDF_TOOLS();
  ScratchDir dir;
  // A single character without a line end must still bring out a page.
  const RunResult run = RunLptview({"--pdf", dir.File("out.pdf"), "--paper", GetParam().Paper}, "A");
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  RunOptions options;
  options.Args = {dir.File("out.pdf")};
  const RunResult info = RunProgram(lptview_test::FindOnPath("pdfinfo"), options);
  const size_t at = info.Stdout.find("Page size:");
  ASSERT_NE(at, std::string::npos) << info.Stdout;
  // Takes the one line out of the report, so that a number elsewhere cannot match. If no line
  // break follows, the count is huge and substr stops at the end of the text.
  const std::string line = info.Stdout.substr(at, info.Stdout.find('\n', at) - at);
  EXPECT_TRUE(Contains(line, GetParam().Size)) << line;
}

INSTANTIATE_TEST_SUITE_P(Papers, LptviewPaperTest,
                         testing::Values(PaperCase{"fanfold", "612 x 792 pts"},
                                         PaperCase{"letter", "612 x 792 pts"},
                                         PaperCase{"a4", "595.2"}));

// The dark pixels of a PNG: how many, and the box around them.
struct Ink {
  int Width = 0;
  int Height = 0;
  int Dark = 0;
  // Starting values outside any image, so that the first dark pixel sets all four sides. On a
  // blank sheet they stay as they are, so the box means something only when Dark is above 0.
  int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
};

// Reads the image through cairo and scans every pixel. A file that is missing or unreadable gives
// an Ink with Width, Height and Dark all 0, so a caller has to check the size before taking Dark
// == 0 for a blank sheet.
Ink InkOf(const std::string& png) {
  Ink ink;
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  // On failure cairo returns a surface in an error state, not a null pointer, so the status is
  // what tells, and the surface is destroyed on both paths.
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    // cairo asks for a flush before the pixels are read directly.
    cairo_surface_flush(image);
    ink.Width = cairo_image_surface_get_width(image);
    ink.Height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < ink.Height; ++y) {
      // The stride counts bytes and may exceed four times the width, so it is added before the
      // cast to 32-bit pixels.
      const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      for (int x = 0; x < ink.Width; ++x) {
        if ((row[x] & 0xFF) < 128) {  // the blue channel of a grey pixel
          ++ink.Dark;
          ink.Left = std::min(ink.Left, x);
          ink.Right = std::max(ink.Right, x);
          ink.Top = std::min(ink.Top, y);
          ink.Bottom = std::max(ink.Bottom, y);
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
  // No form feed parts sheets 1 and 2: the line end after the 66th line runs over the foot of the
  // paper. The first form feed ends sheet 2, the second ends the blank sheet 3, and nothing
  // printed after it calls for a fourth.
  stream += std::string(80, 'W') + "\r\n\x0f" + std::string(137, 'H') + "\r\n\x0c\x0c";
  WriteFile(dir.File("in.prn"), stream);
  const RunResult run = RunLptview({"--png", dir.File("page"), "--dpi", "100", dir.File("in.prn")});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  ASSERT_TRUE(std::filesystem::exists(dir.File("page-3.png")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("page-4.png")));

  const Ink first = InkOf(dir.File("page-1.png"));
  EXPECT_EQ(first.Width, 850);  // 8.5 x 11 inch at 100 dpi
  EXPECT_EQ(first.Height, 1100);
  // A quarter inch is 25 pixels at 100 dpi; one pixel less is allowed for the soft edge of a
  // glyph.
  EXPECT_GE(first.Left, 24);     // the quarter-inch margin
  EXPECT_LE(first.Left, 30);
  EXPECT_LE(first.Right, 826);   // 80 columns end 8.25 inch in
  EXPECT_GE(first.Right, 815);
  EXPECT_LE(first.Top, 3);       // the first line at the top of the form
  EXPECT_GE(first.Bottom, 1090);  // the 66th at its foot, whole
  EXPECT_LT(first.Bottom, 1100);

  const Ink second = InkOf(dir.File("page-2.png"));
  EXPECT_GE(second.Left, 24);
  EXPECT_LE(second.Right, 826);  // 137 condensed columns are just under 8 inch
  EXPECT_GE(second.Right, 815);
  // A line is 1/6 inch high, nearly 17 pixels.
  EXPECT_LT(second.Bottom, 20);  // one line

  const Ink third = InkOf(dir.File("page-3.png"));
  // This check proves that the image was read; without it a missing file would pass as a blank
  // sheet.
  EXPECT_EQ(third.Width, 850);
  EXPECT_EQ(third.Dark, 0);
}

// The top margin moves the print of every sheet down by its height, and the
// lines get only the rest of the sheet: 60 lines of 1/6 inch under a 1 inch
// margin, 51 under 2.5 inch, so 61 lines take a second sheet.
TEST(LptviewPngTest, TopMarginLowersThePrintOnEverySheet) {
  ScratchDir dir;
  std::string stream;
  for (int i = 0; i < 61; ++i) stream += std::string(10, 'M') + "\r\n";
  WriteFile(dir.File("in.prn"), stream);
  struct Margin {
    const char* Inches;
    // The exact number: the loop fails on a missing sheet, whose Height is 0, and the last check
    // on one too many.
    int Sheets;
    int TopPixels;  // at 100 dpi
  };
  for (const Margin margin : {Margin{"0", 1, 0}, Margin{"1", 2, 100}, Margin{"2.5", 2, 250}}) {
    // A prefix for each margin, so that sheets left by an earlier round are not counted in a later
    // one.
    const std::string prefix = dir.File("m" + std::string(margin.Inches));
    const RunResult run = RunLptview(
        {"--png", prefix, "--dpi", "100", "--top-margin", margin.Inches, dir.File("in.prn")});
    ASSERT_TRUE(run.Exited(0)) << run.Describe();
    for (int sheet = 1; sheet <= margin.Sheets; ++sheet) {
      const Ink ink = InkOf(prefix + "-" + std::to_string(sheet) + ".png");
      EXPECT_EQ(ink.Height, 1100);
      EXPECT_GE(ink.Top, margin.TopPixels) << margin.Inches << " sheet " << sheet;
      // The three pixels are the gap between the top of the line and the top of the "M", the same
      // as allowed without a margin.
      EXPECT_LE(ink.Top, margin.TopPixels + 3) << margin.Inches << " sheet " << sheet;
      EXPECT_LT(ink.Bottom, 1100);
    }
    EXPECT_FALSE(std::filesystem::exists(prefix + "-" + std::to_string(margin.Sheets + 1) + ".png"))
        << margin.Inches;
  }
}

}  // namespace
