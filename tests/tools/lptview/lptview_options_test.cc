// The options of lptview: one output mode, a paper with its top margin, a
// print head, a resolution, an input; and without cairo, no images.
#include "tools/lptview/lptview_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lptview::OutputMode;
using lptview::ParseCommandLine;
using printout::PrintHead;
using lptview::Renderers;

// The blank goes in only once something has been written, so an empty argument in the middle shows
// as two blanks: {"--print", "", "a.prn"} becomes "--print  a.prn". The result labels failures and
// is never parsed again.
std::string Joined(const std::vector<std::string_view>& args) {
  std::string out;
  for (auto arg : args) out += (out.empty() ? "" : " ") + std::string(arg);
  return out;
}

// The options of a command line that parses; a refused one fails the test.
lptview::Options Parse(std::vector<std::string_view> args, Renderers renderers = Renderers::kCairo) {
  lptview::Options options;
  // The result comes back through the pointer and the status tells whether it counts. The check
  // below has to be an EXPECT, since an ASSERT cannot stand in a function that returns a value;
  // after a refusal the caller still goes on to compare whatever the options then hold.
  const base::Status parsed = ParseCommandLine(renderers, args, &options);
  EXPECT_TRUE(parsed.IsOk()) << Joined(args) << ": " << parsed.ToString();
  return options;
}

// Why a command line is refused: "" when it is not.
std::string Refusal(std::vector<std::string_view> args, Renderers renderers = Renderers::kCairo) {
  lptview::Options options;
  const base::Status parsed = ParseCommandLine(renderers, args, &options);
  // A refusal has to be of the kind kInvalid. Any other kind of error fails the test here, even
  // when its text is the one the caller expects.
  EXPECT_TRUE(parsed.IsOk() || parsed.KindOf() == base::Status::Kind::kInvalid) << parsed.ToString();
  return parsed.Detail();
}

// One command line and all it should parse to. The arguments are views, so they have to point at
// something that outlives the case, as the string literals in the tables do. The last two fields
// have defaults, so a row that names neither pins nor margin can stop at Input.
struct GoodCase {
  std::vector<std::string_view> Args;
  OutputMode Mode;
  std::string Output;
  std::string Paper;
  int Dpi;
  std::string Input;
  PrintHead Head = PrintHead::kNinePin;
  int TopMargin = 0;  // units of 1/1080 inch
};

// GoogleTest finds this by the namespace of its argument and uses it to show the parameter, so it
// has to stay in the same namespace as GoodCase. Without it a failing case would be shown as raw
// bytes.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << Joined(c.Args); }

// The instantiated cases run as Options/CommandLineTest, so they form a suite apart from the plain
// TESTs named CommandLineTest further down.
class CommandLineTest : public testing::TestWithParam<GoodCase> {};

// Every field of the row is compared, so a row also pins what the options it leaves out default
// to: fanfold paper, 150 dpi, nine pins and no top margin. An input of "-" and no input at all
// both come back as "".
TEST_P(CommandLineTest, Accepts) {
  const auto& c = GetParam();
  const auto options = Parse(c.Args);
  EXPECT_FALSE(options.Help);
  EXPECT_EQ(options.Mode, c.Mode);
  EXPECT_EQ(options.Output, c.Output);
  EXPECT_EQ(options.Sheet.Name, c.Paper);
  EXPECT_EQ(options.Dpi, c.Dpi);
  EXPECT_EQ(options.Input, c.Input);
  EXPECT_EQ(options.Head, c.Head);
  // The margin is kept with the sheet, in whole units: 0.5 inch is 0.5 * 1080 = 540.
  EXPECT_EQ(options.Sheet.TopMargin, c.TopMargin);
}

// A repeated --pins or --top-margin takes the last value given, while a second output mode is
// refused (see the error table). Margins are rounded, not cut off: 0.3333 * 1080 is 359.964 and
// gives 360. The name of a paper is matched without regard to case, and after "--" a word with
// leading dashes is an input.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    testing::Values(
        GoodCase{{"--text"}, OutputMode::kText, "", "fanfold", 150, ""},
        GoodCase{{"--pdf", "report.pdf", "report.prn"}, OutputMode::kPdf, "report.pdf", "fanfold",
                 150, "report.prn"},
        GoodCase{{"--pdf=out.pdf", "-"}, OutputMode::kPdf, "out.pdf", "fanfold", 150, ""},
        GoodCase{{"in.prn", "--png", "page", "--dpi", "100"}, OutputMode::kPng, "page", "fanfold",
                 100, "in.prn"},
        GoodCase{{"--text", "--paper", "A4"}, OutputMode::kText, "", "a4", 150, ""},
        GoodCase{{"--paper=letter", "--png=p", "--dpi=600"}, OutputMode::kPng, "p", "letter", 600,
                 ""},
        GoodCase{{"--text", "--", "--odd-name.prn"}, OutputMode::kText, "", "fanfold", 150,
                 "--odd-name.prn"},
        // "-" as the PDF file is standard output, as the input is standard input.
        GoodCase{{"--pdf", "-"}, OutputMode::kPdf, "-", "fanfold", 150, ""},
        GoodCase{{"--pdf=-", "-"}, OutputMode::kPdf, "-", "fanfold", 150, ""},
        GoodCase{{"in.prn", "--pdf", "-"}, OutputMode::kPdf, "-", "fanfold", 150, "in.prn"},
        GoodCase{{"--text", "--pins", "24"}, OutputMode::kText, "", "fanfold", 150, "",
                 PrintHead::kTwentyFourPin},
        GoodCase{{"--pins=24", "--pins=9", "--text"}, OutputMode::kText, "", "fanfold", 150, "",
                 PrintHead::kNinePin},
        GoodCase{{"--text", "--top-margin", "0.5"}, OutputMode::kText, "", "fanfold", 150, "",
                 PrintHead::kNinePin, 540},
        GoodCase{{"--text", "--top-margin=1"}, OutputMode::kText, "", "fanfold", 150, "",
                 PrintHead::kNinePin, 1080},
        GoodCase{{"--text", "--top-margin", "0"}, OutputMode::kText, "", "fanfold", 150, "",
                 PrintHead::kNinePin, 0},
        GoodCase{{"--text", "--top-margin", "1.", "--top-margin", "0.3333"}, OutputMode::kText, "",
                 "fanfold", 150, "", PrintHead::kNinePin, 360},
        // The margin holds for a paper chosen after it.
        GoodCase{{"--top-margin", ".25", "--paper", "a4", "--text"}, OutputMode::kText, "", "a4",
                 150, "", PrintHead::kNinePin, 270},
        GoodCase{{"--pdf", "-", "--pins", "24", "--top-margin", "11.5", "--paper", "a4", "r.prn"},
                 OutputMode::kPdf, "-", "a4", 150, "r.prn", PrintHead::kTwentyFourPin, 12420}));

// --print [--raw] [PRINTER] INPUT: one word is the input, two the printer
// and the input.
TEST(CommandLineTest, PrintTakesAPrinterBeforeTheInput) {
  // Printer and Input are both "" when the command line leaves them out, so an input of "-" cannot
  // be told from none here either.
  struct Case {
    std::vector<std::string_view> Args;
    std::string Printer;
    std::string Input;
    bool Raw;
  };
  // What the first word means depends on whether a second follows: "listing.prn" alone is the
  // input, but "Office Laser" before it becomes the printer. --raw and --print may come in either
  // order, and after the input too.
  for (const Case& c : {Case{{"--print", "listing.prn"}, "", "listing.prn", false},
                        Case{{"--print", "Office Laser", "listing.prn"}, "Office Laser", "listing.prn", false},
                        Case{{"listing.prn", "--raw", "--print"}, "", "listing.prn", true},
                        Case{{"--print", "--raw", "Epson", "-"}, "Epson", "", true},
                        Case{{"--print"}, "", "", false},
                        Case{{"--print", "--", "-odd.prn"}, "", "-odd.prn", false}}) {
    // Parse reports its own failures as well, so the trace names the command line for those and
    // for the checks below.
    SCOPED_TRACE(Joined(c.Args));
    const lptview::Options options = Parse(c.Args);
    EXPECT_EQ(options.Mode, OutputMode::kPrint);
    EXPECT_EQ(options.Printer, c.Printer);
    EXPECT_EQ(options.Input, c.Input);
    EXPECT_EQ(options.Raw, c.Raw);
  }
}

// Arguments are read from left to right and the first --help or --version ends the reading. No
// output mode is needed then, though an empty command line is refused for the lack of one.
TEST(CommandLineTest, HelpAndVersionStopTheReading) {
  EXPECT_TRUE(Parse({"--help"}).Help);
  EXPECT_TRUE(Parse({"--text", "-h", "--bogus"}).Help);
  // The unknown option comes first here, so it is refused before -h is reached; in the line above
  // the order is reversed and --bogus goes unseen.
  EXPECT_EQ(Refusal({"--bogus", "-h"}), "unknown option --bogus");
  EXPECT_TRUE(Parse({"--version"}).Version);
  EXPECT_FALSE(Parse({"--version"}).Help);
  // --pins 7 would be refused if it were read, so this passes only when the reading ends at
  // --version.
  EXPECT_TRUE(Parse({"--pdf", "-", "--version", "--pins", "7"}).Version);
  EXPECT_TRUE(Parse({"--help", "--version"}).Help);
  EXPECT_FALSE(Parse({"--text"}).Version);
}

TEST(CommandLineTest, UsageTellsEveryOption) {
  const std::string usage(lptview::UsageText(Renderers::kCairo));
  for (const char* option :
       {"usage: lptview (--pdf FILE | --png PREFIX | --text)", "[--paper fanfold|a4|letter]",
        "[--pins 9|24]", "[--top-margin INCHES]", "[--dpi N]", "[--codepage N]", "--help | --version",
        "--pdf - writes it to standard output", "n/60 inch", "lptview --print [--raw] [--codepage N] [PRINTER] INPUT"}) {
    EXPECT_THAT(usage, testing::HasSubstr(option));
  }
  // Each option described once, at the start of its line.
  for (const char* option : {"\n  --pdf", "\n  --png", "\n  --text", "\n  --print", "\n  --raw", "\n  --paper",
                             "\n  --pins", "\n  --top-margin", "\n  --dpi", "\n  --version"}) {
    // The line break and two blanks in the pattern keep mentions in the synopsis or within a
    // description from counting. A count of 0 fails as well, so an option left undescribed is
    // caught along with one described twice.
    size_t count = 0;
    for (size_t at = usage.find(option); at != std::string::npos; at = usage.find(option, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << option;
  }
  EXPECT_EQ(usage.back(), '\n');
}

// Without cairo the command line is the same, that a script runs on either
// system, but --png, whatever comes with it, is refused and said to be so.
TEST(CommandLineWithoutCairoTest, RefusesImagesAlone) {
  // The first list spells out its type because the bare braces after it have none from which the
  // element type of the loop could be deduced.
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--png", "page"}, {"in.prn", "--png=p", "--dpi", "100"},
        {"--paper", "a4", "--png", "-"}}) {
    // The whole message is compared. For "--png -" it has to win over the complaint about the
    // prefix "-", which the same arguments get with cairo.
    EXPECT_EQ(Refusal(args, Renderers::kWithoutCairo),
              "--png: lptview on Windows draws no images; write a PDF (--pdf FILE) or text (--text), "
              "or make the images with lptview on Linux")
        << Joined(args);
  }
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"--pdf", "-", "--dpi", "100"}, {"--text", "--paper=a4", "in.prn"}}) {
    // The two results are compared with each other, not with fixed values; what such options parse
    // to is pinned by the table of accepted command lines.
    const auto withCairo = Parse(args, Renderers::kCairo);
    const auto withoutCairo = Parse(args, Renderers::kWithoutCairo);
    EXPECT_EQ(withoutCairo.Mode, withCairo.Mode) << Joined(args);
    EXPECT_EQ(withoutCairo.Output, withCairo.Output) << Joined(args);
    EXPECT_EQ(withoutCairo.Sheet.Name, withCairo.Sheet.Name) << Joined(args);
    EXPECT_EQ(withoutCairo.Input, withCairo.Input) << Joined(args);
  }
}

TEST(CommandLineWithoutCairoTest, UsageSaysWhatThePdfLacksAndThatThereAreNoImages) {
  const std::string usage(lptview::UsageText(Renderers::kWithoutCairo));
  // One phrase runs across a line break with its indent, so wrapping the usage text anew breaks
  // this test even if no word changes.
  for (const char* phrase :
       {"usage: lptview (--pdf FILE | --png PREFIX | --text)", "in the\n                 Courier",
        "shows as \"?\"", "--pdf - writes it to standard output", "--png PREFIX   not on Windows",
        "n/60 inch"}) {
    EXPECT_THAT(usage, testing::HasSubstr(phrase));
  }
  // The note on Courier belongs to the text without cairo alone, so the two usage texts cannot be
  // merged into one.
  EXPECT_THAT(std::string(lptview::UsageText(Renderers::kCairo)), testing::Not(testing::HasSubstr("Courier")));
}

// Message is the whole detail of the status, without the "lptview: " that the program puts before
// it on standard error.
struct BadCase {
  std::vector<std::string_view> Args;
  std::string Message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << Joined(c.Args); }

// A fixture of its own, because a parameterized suite takes a single parameter type and these rows
// are BadCase.
class CommandLineErrorTest : public testing::TestWithParam<BadCase> {};

TEST_P(CommandLineErrorTest, Refuses) {
  // An accepted command line gives "", which no row expects, so one that wrongly parses fails here
  // too.
  EXPECT_EQ(Refusal(GetParam().Args), GetParam().Message);
}

// Several rows fix which complaint comes first: "--txt" alone is an unknown option, not a missing
// output. Values are matched strictly, so "9.0" is not 9, and "-1" after --top-margin is taken as
// its value, not as an option. Whether the margin fits is judged against the paper finally chosen:
// 11.5 given before "--paper letter" is refused naming letter, while the same 11.5 passes on a4.
// An empty printer name is an error, not the same as naming none.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineErrorTest,
    testing::Values(
        BadCase{{}, "no output chosen: give --pdf FILE, --png PREFIX, --text or --print"},
        BadCase{{"in.prn"}, "no output chosen: give --pdf FILE, --png PREFIX, --text or --print"},
        BadCase{{"--text", "--pdf", "a.pdf"}, "choose one of --pdf, --png, --text and --print"},
        BadCase{{"--png", "a", "--png", "b"}, "choose one of --pdf, --png, --text and --print"},
        BadCase{{"--pdf"}, "--pdf needs a value"},
        BadCase{{"--png="}, "--png needs a value"},
        BadCase{{"--text", "--paper", "legal"}, "--paper: \"legal\" is not fanfold, a4 or letter"},
        BadCase{{"--text", "--dpi", "20"}, "--dpi: \"20\" is not a number from 50 to 600"},
        BadCase{{"--text", "--dpi", "12x"}, "--dpi: \"12x\" is not a number from 50 to 600"},
        BadCase{{"--text", "a.prn", "b.prn"}, "more than one input: b.prn"},
        BadCase{{"--text", "-x"}, "unknown option -x"},
        BadCase{{"--text", "--raw"}, "--raw goes with --print: lptview --print --raw [PRINTER] INPUT"},
        BadCase{{"--print", "--text"}, "choose one of --pdf, --png, --text and --print"},
        BadCase{{"--print", "Office", "a.prn", "b.prn"}, "more than one input: b.prn"},
        BadCase{{"--print", "", "a.prn"}, "--print: the printer's name is empty"},
        BadCase{{"--print", "--paper", "a4", "a.prn"},
                "--paper does not go with --print: the job is drawn as the programs print it (fanfold paper, 9 pins)"},
        BadCase{{"--print", "--pins=24", "a.prn"},
                "--pins does not go with --print: the job is drawn as the programs print it (fanfold paper, 9 pins)"},
        BadCase{{"--txt"}, "unknown option --txt"},
        BadCase{{"--png", "-"}, "--png: the images go to files; give a prefix, not \"-\""},
        BadCase{{"--text", "--pins"}, "--pins needs a value"},
        BadCase{{"--text", "--pins", "12"}, "--pins: \"12\" is not 9 or 24"},
        BadCase{{"--text", "--pins=9.0"}, "--pins: \"9.0\" is not 9 or 24"},
        BadCase{{"--text", "--top-margin="}, "--top-margin needs a value"},
        BadCase{{"--text", "--top-margin", "-1"},
                "--top-margin: \"-1\" is not a number of inches such as 0.5"},
        BadCase{{"--text", "--top-margin", "1e1"},
                "--top-margin: \"1e1\" is not a number of inches such as 0.5"},
        BadCase{{"--text", "--top-margin", "1,5"},
                "--top-margin: \"1,5\" is not a number of inches such as 0.5"},
        BadCase{{"--text", "--top-margin", "."},
                "--top-margin: \".\" is not a number of inches such as 0.5"},
        BadCase{{"--text", "--top-margin", "0.5in"},
                "--top-margin: \"0.5in\" is not a number of inches such as 0.5"},
        BadCase{{"--text", "--top-margin", "99999999999"},
                "--top-margin: \"99999999999\" is not a number of inches such as 0.5"},
        BadCase{{"--text", "--top-margin", "11"},
                "--top-margin: \"11\" leaves no room on the fanfold sheet"},
        BadCase{{"--text", "--top-margin", "11.5", "--paper", "letter"},
                "--top-margin: \"11.5\" leaves no room on the letter sheet"}));

}  // namespace
