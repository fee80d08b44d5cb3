// The table of options the tools read their command lines through: what is
// an option and what an operand, values after a space or an equals sign,
// where reading stops and why, and the --help lines the table writes.
#include "tools/common/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using tools::Option;
using tools::OptionTable;
using tools::Takes;

constexpr Option kRows[] = {
    {.Names = "--pdf", .Argument = Takes::kValue, .Value = "FILE", .Help = "a PDF\nof every sheet"},
    {.Names = "--output", .Argument = Takes::kValue, .Value = "FILE", .Help = "the file", .Hidden = "-o"},
    {.Names = "--raw", .Help = "the bytes"},
    {.Names = "--print", .Value = "[PRINTER]", .Help = "on a printer"},
    {.Names = "-h, --help", .Help = "this text"},
    {.Names = "--", .Argument = Takes::kEndOfOptions},
};

// Each argument read, as "name=value" for an option and "operand" for an
// operand, then the problem if there is one.
std::string ReadShown(const OptionTable& table, const std::vector<std::string_view>& args) {
  const tools::ArgumentsRead read = tools::ReadArguments(table, args);
  std::string shown;
  for (const tools::ReadArgument& arg : read.Read) {
    if (!shown.empty()) shown += " ";
    shown += arg.Named == nullptr ? "(" + std::string(arg.Spelling) + ")"
                                  : std::string(arg.Spelling) + ":" + std::string(arg.Named->Name()) + "=" +
                                        std::string(arg.Value);
  }
  if (!read.Problem.empty()) shown += " / " + read.Problem;
  return shown;
}

TEST(OptionTableTest, ReadsOptionsValuesAndOperandsInOrder) {
  const OptionTable table{.Options = kRows, .HelpColumn = 10};
  const struct {
    std::vector<std::string_view> Args;
    std::string Read;
  } cases[] = {
      {{}, ""},
      {{"in.prn", "--raw", "-", ""}, "(in.prn) --raw:--raw= (-) ()"},
      {{"--pdf", "a.pdf", "--pdf=b.pdf", "--pdf="}, "--pdf:--pdf=a.pdf --pdf:--pdf=b.pdf --pdf:--pdf="},
      // A value is the next argument, whatever it looks like.
      {{"--pdf", "--raw", "--output", "-"}, "--pdf:--pdf=--raw --output:--output=-"},
      {{"-o", "x", "-o=y=z"}, "-o:--output=x -o:--output=y=z"},
      {{"-h", "--help"}, "-h:--help= --help:--help="},
      {{"--", "--raw", "-h"}, "(--raw) (-h)"},
      {{"--print", "Office", "a"}, "--print:--print= (Office) (a)"},
      // Reading stops at the first argument the table does not take.
      {{"a", "--bogus", "--raw"}, "(a) / unknown option --bogus"},
      {{"--raw=1"}, " / unknown option --raw=1"},
      {{"--raw", "--help=x"}, "--raw:--raw= / unknown option --help=x"},
      {{"--=x"}, " / unknown option --=x"},
      {{"-=x"}, " / unknown option -=x"},
      {{"-x=y"}, " / unknown option -x=y"},
      {{"--raw", "--pdf"}, "--raw:--raw= / --pdf needs a value"},
      {{"-o"}, " / -o needs a value"},
  };
  for (const auto& c : cases) {
    std::string args;
    for (std::string_view arg : c.Args) args += "[" + std::string(arg) + "]";
    EXPECT_EQ(ReadShown(table, c.Args), c.Read) << args;
  }
}

TEST(OptionTableTest, WithoutValuesAfterEqualsAnEqualsSignIsPartOfTheName) {
  const OptionTable table{.Options = kRows, .HelpColumn = 10, .ValueAfterEquals = false};
  EXPECT_EQ(ReadShown(table, {"--pdf=a.pdf"}), " / unknown option --pdf=a.pdf");
  EXPECT_EQ(ReadShown(table, {"--pdf", "a=b", "x=y"}), "--pdf:--pdf=a=b (x=y)");
}

TEST(OptionTableTest, SpellingsAndTheNameTheCodeAsksFor) {
  EXPECT_EQ(kRows[4].Name(), "--help");
  EXPECT_EQ(kRows[1].Name(), "--output");
  EXPECT_EQ(tools::Spellings(kRows[4]), (std::vector<std::string_view>{"-h", "--help"}));
  EXPECT_EQ(tools::Spellings(kRows[1]), (std::vector<std::string_view>{"--output", "-o"}));
  const OptionTable table{.Options = kRows};
  EXPECT_EQ(tools::Spelt(table, "-o"), &kRows[1]);
  EXPECT_EQ(tools::Spelt(table, "-h"), &kRows[4]);
  EXPECT_EQ(tools::Spelt(table, "--help=x"), nullptr);
  EXPECT_EQ(tools::Spelt(table, "-h, --help"), nullptr);
}

// The names and value, then the description from the column on; one too
// long for the column has its description on the next line. What has no
// description is left out.
TEST(OptionTableTest, HelpLinesAreAlignedAtTheColumn) {
  EXPECT_EQ(tools::OptionLines({.Options = kRows, .HelpColumn = 14}),
            "  --pdf FILE  a PDF\n"
            "              of every sheet\n"
            "  --output FILE\n"
            "              the file\n"
            "  --raw       the bytes\n"
            "  --print [PRINTER]\n"
            "              on a printer\n"
            "  -h, --help  this text\n");
}

}  // namespace
