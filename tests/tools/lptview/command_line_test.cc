// The options of lptview: one output mode, a paper, a resolution, an input.
#include "tools/lptview/command_line.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using lptview::OutputMode;
using lptview::ParseCommandLine;

// Gives the printed form of a case, so a failure shows the command line as it would be typed.
std::string Joined(const std::vector<std::string_view>& args) {
  std::string out;
  for (auto arg : args) out += (out.empty() ? "" : " ") + std::string(arg);
  return out;
}

// Taking a vector lets the tests pass a braced list directly. The views do not own their text;
// here they point at string literals, which outlive every call.
lptview::Options Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

// An accepted command line and each option value it must lead to, defaults included.
struct GoodCase {
  std::vector<std::string_view> args;
  OutputMode mode;
  std::string output;
  std::string paper;
  int dpi;
  std::string input;
};

void PrintTo(const GoodCase& c, std::ostream* os) { *os << Joined(c.args); }

class CommandLineTest : public testing::TestWithParam<GoodCase> {};

TEST_P(CommandLineTest, Accepts) {
  const auto& c = GetParam();
  const auto options = Parse(c.args);
  EXPECT_FALSE(options.Help);
  EXPECT_EQ(options.Mode, c.mode);
  EXPECT_EQ(options.Output, c.output);
  EXPECT_EQ(options.Sheet.Name, c.paper);
  EXPECT_EQ(options.Dpi, c.dpi);
  EXPECT_EQ(options.Input, c.input);
}

// Between them the cases give values both as a separate argument and after an equals sign, and put
// the input before as well as after the options. Cases that name no paper or resolution expect
// fanfold and 150. "A4" must come back as "a4", and after "--" a name with leading dashes is an
// input.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineTest,
    testing::Values(
        GoodCase{{"--text"}, OutputMode::Text, "", "fanfold", 150, ""},
        GoodCase{{"--pdf", "report.pdf", "report.prn"}, OutputMode::Pdf, "report.pdf", "fanfold",
                 150, "report.prn"},
        GoodCase{{"--pdf=out.pdf", "-"}, OutputMode::Pdf, "out.pdf", "fanfold", 150, ""},
        GoodCase{{"in.prn", "--png", "page", "--dpi", "100"}, OutputMode::Png, "page", "fanfold",
                 100, "in.prn"},
        GoodCase{{"--text", "--paper", "A4"}, OutputMode::Text, "", "a4", 150, ""},
        GoodCase{{"--paper=letter", "--png=p", "--dpi=600"}, OutputMode::Png, "p", "letter", 600,
                 ""},
        GoodCase{{"--text", "--", "--odd-name.prn"}, OutputMode::Text, "", "fanfold", 150,
                 "--odd-name.prn"}));

// Arguments are read from left to right and help ends the reading: in the second line --bogus is
// never reached, in the third it is met first and throws. Help also needs no output mode.
TEST(CommandLineTest, HelpStopsTheReading) {
  EXPECT_TRUE(Parse({"--help"}).Help);
  EXPECT_TRUE(Parse({"--text", "-h", "--bogus"}).Help);
  EXPECT_THROW(Parse({"--bogus", "-h"}), std::invalid_argument);
}

struct BadCase {
  std::vector<std::string_view> args;
  std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << Joined(c.args); }

class CommandLineErrorTest : public testing::TestWithParam<BadCase> {};

// The whole message is compared, since it is what the user gets to read. An exception of another
// type is not caught here and fails the test.
TEST_P(CommandLineErrorTest, Refuses) {
  try {
    Parse(GetParam().args);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// A second --png is refused although it names the same mode, and an equals sign with nothing after
// it counts as a missing value. For two inputs the message names the second. An unknown option is
// reported ahead of the missing output mode, as the --txt case shows.
INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineErrorTest,
    testing::Values(
        BadCase{{}, "no output chosen: give --pdf FILE, --png PREFIX or --text"},
        BadCase{{"in.prn"}, "no output chosen: give --pdf FILE, --png PREFIX or --text"},
        BadCase{{"--text", "--pdf", "a.pdf"}, "choose one of --pdf, --png and --text"},
        BadCase{{"--png", "a", "--png", "b"}, "choose one of --pdf, --png and --text"},
        BadCase{{"--pdf"}, "--pdf needs a value"},
        BadCase{{"--png="}, "--png needs a value"},
        BadCase{{"--text", "--paper", "legal"}, "--paper: \"legal\" is not fanfold, a4 or letter"},
        BadCase{{"--text", "--dpi", "20"}, "--dpi: \"20\" is not a number from 50 to 600"},
        BadCase{{"--text", "--dpi", "12x"}, "--dpi: \"12x\" is not a number from 50 to 600"},
        BadCase{{"--text", "a.prn", "b.prn"}, "more than one input: b.prn"},
        BadCase{{"--text", "-x"}, "unknown option -x"},
        BadCase{{"--txt"}, "unknown option --txt"}));

}  // namespace
