// The command lines of stockdb, lptview and stockgen as a script meets
// them: every --help, and wrong command lines of every kind, each with its
// exit status, standard output and standard error, kept byte for byte in a
// golden file per tool (golden/TOOL_command_lines.txt; STOCK_UPDATE_GOLDEN=1
// writes them). None of the runs may write a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden_printout.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/lptview/lptview_options.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;

using Args = std::vector<std::string>;

// An argument as a shell would need it written: empty, or holding a space,
// in quotes.
std::string Quoted(const std::string& arg) {
  // An empty argument would otherwise vanish from the transcript: {"--pdf", ""} shows as --pdf '',
  // apart from a bare --pdf. The quotes are for the reader only; the run gets the arguments as
  // they stand in the list.
  return arg.empty() || arg.find(' ') != std::string::npos ? "'" + arg + "'" : arg;
}

// The version is not the command line's: the golden files say VERSION.
std::string WithoutVersion(std::string text) {
  const std::string version = STOCK_VERSION;
  // The search resumes at the start of the word just put in, not after it, so the version must be
  // neither empty nor a part of "VERSION", or the loop would not end. With a version of 1.2, "tool
  // 1.2" is found at 5 and becomes "tool VERSION"; the next search from 5 finds nothing.
  for (size_t at = 0; (at = text.find(version, at)) != std::string::npos;) text.replace(at, version.size(), "VERSION");
  return text;
}

// Every case run in an empty working directory, and what each did.
std::string RunAll(const std::string& program, const std::string& name, const std::vector<Args>& cases) {
  // One directory serves all the cases of a tool, so relative names such as db or missing find
  // nothing there, provided no earlier run left a file behind.
  const testing_support::ScratchDir scratch(testing_support::ScratchDir::kAside);
  std::string shown;
  for (const Args& args : cases) {
    testing_support::RunOptions options;
    options.Args = args;
    options.WorkingDirectory = scratch.Path();
    const RunResult run = RunProgram(program, options);
    // The short name goes into the transcript, not the path that was run, which may differ from
    // one build to the next.
    shown += "$ " + name;
    for (const std::string& arg : args) shown += " " + Quoted(arg);
    // A run ended by a signal is shown as "signal 11", say, so that a crash cannot pass for an
    // ordinary exit status.
    shown += "\nexit " + (run.Signal == 0 ? std::to_string(run.ExitCode) : "signal " + std::to_string(run.Signal));
    // No newline is added after standard output, so text that lacks its final one shows in the
    // golden file with the next heading on the same line.
    shown += "\n--- standard output\n" + run.Stdout + "--- standard error\n" + run.Stderr + "\n";
  }
  // Looked at once, after the last run, so a failure names the tool but not the case. It does not
  // stop the function: the transcript is still returned and compared.
  EXPECT_TRUE(std::filesystem::is_empty(scratch.Path())) << name << " wrote into its working directory";
  // Replacing in the joined text covers both streams of every case at once.
  return WithoutVersion(shown);
}

std::string Golden(const std::string& name) { return std::string(STOCK_GOLDEN_DIR) + "/" + name; }

// No case has a database to work on, so even a well-formed command line shows only how the tool
// answers when its files are not there.
TEST(CommandLinesTest, Stockdb) {
  // The transcript follows this order, so adding, moving or removing a case changes the golden
  // file as well. Some cases differ only in order or spelling, such as --bogus before and after
  // -h, or "--from", "-" beside "--from=-"; each keeps its own entry, so a change in how one form
  // is read shows up even if the other stays the same. The empty list is a run with no arguments
  // at all, which is not the same as one empty argument.
  const std::vector<Args> cases = {
      {},
      {"--help"},
      {"-h"},
      {"help"},
      {"--version"},
      {"--version", "extra"},
      {"--help=x"},
      {"bogus"},
      {"-x"},
      {"info", "--help"},
      {"check", "--help"},
      {"rebuild", "--help"},
      {"export", "--help"},
      {"import", "--help"},
      {"copy", "--help"},
      {"export", "-h"},
      {"info", "--help=x"},
      {"info", "-h=x"},
      {"info", "--version"},
      {"info"},
      {"info", "a", "b"},
      {"info", "--json=1"},
      {"info", "--quick"},
      {"info", "a", "--all"},
      {"check", "missing", "--all", "--json", "-h"},
      {"check", "--bogus", "-h"},
      {"check", "-h", "--bogus"},
      {"check", "a", "b", "-h"},
      {"info", "missing-dir"},
      {"rebuild", "db", "--index"},
      {"rebuild", "db", "--index", "price"},
      {"rebuild", "--index=price", "db"},
      {"rebuild", "db", "--records"},
      {"rebuild", "db", "--records", "x"},
      {"rebuild", "db", "--records=all", "extra"},
      {"rebuild", "db", "--force=1"},
      {"export", "db", "--order=price"},
      {"export", "db", "--format", "xml"},
      {"export", "db", "--format", "sqlite"},
      {"export", "db", "--output", ""},
      {"export", "db", "-o", ""},
      {"export", "db", "--output="},
      {"export", "db", "-o"},
      {"export", "db", "-o="},
      {"export", "db", "-o=x", "--format", "sqlite", "--order", "nope"},
      {"export", "db", "--raw=1"},
      {"export", "db", "--output", "out.csv", "-o", ""},
      {"export", "missing", "--order", "record", "--format", "json"},
      {"export", "missing", "-o=-"},
      {"export", "db", "--json"},
      {"import", "db"},
      {"import", "db", "--from"},
      {"import", "db", "--from", ""},
      {"import", "db", "--from", "x", "--format", "xml"},
      {"import", "db", "--from", "-", "--format", "sqlite"},
      {"import", "db", "--from=-", "--format=sqlite"},
      {"import", "db", "--from", "x.db", "--from=-"},
      {"import", "a.img::X", "--from", "f.csv"},
      {"import", "db", "--from", "f.csv", "--output", "x"},
      {"copy"},
      {"copy", "a"},
      {"copy", "a", "b", "c"},
      {"copy", "a", "b", "--force=1"},
      {"copy", "a", "b", "--bogus"},
      {"copy", "missing", "b"},
      {"info", "--"},
      {"info", "db", "--"},
      {"check", "missing", "--", "--json"},
      {"info", "-"},
      {"info", ""},
      {"check", "-=x"},
      {"check", "--=x"},
  };
  EXPECT_TRUE(testing_support::MatchesGolden(RunAll(testing_support::programs::kStockdb, "stockdb", cases),
                                             Golden("stockdb_command_lines.txt")));
}

TEST(CommandLinesTest, Lptview) {
  // Values such as 12x, 9.0 and 1e1 are there for the reading of numbers: a lenient parser would
  // stop at the x or take 1e1 as ten, and the golden file holds what the tool answers to each. The
  // case with -h after -- stands against those with -h before it, where it can still be an option.
  const std::vector<Args> cases = {
      {},
      {"--help"},
      {"-h"},
      {"--version"},
      {"--text", "-h", "--bogus"},
      {"--bogus", "-h"},
      {"--pdf"},
      {"--png="},
      {"--pdf", ""},
      {"--text", "--paper", "legal"},
      {"--text", "--dpi", "20"},
      {"--text", "--dpi", "12x"},
      {"--text", "a", "b"},
      {"--text", "-x"},
      {"--text", "--raw"},
      {"--print", "--text"},
      {"--print", "", "a"},
      {"--print", "--paper", "a4", "a"},
      {"--print", "--pins=24", "a"},
      {"--print", "--top-margin", "1", "a"},
      {"--print", "--dpi", "100", "a"},
      {"--print", "Office", "a", "b"},
      {"--txt"},
      {"--png", "-"},
      {"--text", "--pins"},
      {"--text", "--pins", "12"},
      {"--text", "--pins=9.0"},
      {"--text", "--top-margin="},
      {"--text", "--top-margin", "-1"},
      {"--text", "--top-margin", "11"},
      {"--text", "--top-margin", "11.5", "--paper", "letter"},
      {"--text", "--top-margin", "1e1"},
      {"--text=x"},
      {"--print=x"},
      {"--=x"},
      {"-h=x"},
      {"--help=x"},
      {"--version=1"},
      {"-=x"},
      {"--text", "--", "-h"},
      {"--text", "missing.prn"},
      {"--text", "--pdf", "a.pdf"},
      {"in.prn"},
      {"--png", "a", "--png", "b"},
      {"--pins", "7", "-h"},
      {"--pdf", "-", "--version", "--pins", "7"},
      {"--help", "--version"},
      {"--raw", "--pdf", "x"},
      {"--print", "--raw", "--", "-h", "x"},
  };
  EXPECT_TRUE(testing_support::MatchesGolden(RunAll(testing_support::programs::kLptview, "lptview", cases),
                                             Golden("lptview_command_lines.txt")));
}

// The Windows build's --help, which this build makes too.
TEST(CommandLinesTest, LptviewWithoutCairoHelp) {
  // The text comes from a direct call in the test's own process, so this golden file has no
  // command, exit status or stream headings, and a version in the text would not be replaced.
  EXPECT_TRUE(testing_support::MatchesGolden(std::string(lptview::UsageText(lptview::Renderers::kWithoutCairo)),
                                             Golden("lptview_without_cairo_help.txt")));
}

TEST(CommandLinesTest, Stockgen) {
  // Only command lines that leave no file behind belong here, since RunAll expects an empty
  // directory at the end; one that succeeded in making a database would fail the test. The seed
  // 18446744073709551616 is 2 to the 64th, one more than an unsigned 64-bit number holds, so a
  // parser that wrapped round would read it as 0. In {"-n", "-h"} the -h stands where the value of
  // -n is due.
  const std::vector<Args> cases = {
      {},
      {"-h"},
      {"--help"},
      {"--version"},
      {"-n"},
      {"-n", "12x", "db"},
      {"-n", "-1", "db"},
      {"-n", "185193", "db"},
      {"--seed", "", "db"},
      {"--seed", "-3", "db"},
      {"--seed", "18446744073709551616", "db"},
      {"--fast", "db"},
      {"a", "b"},
      {"--seed=5", "db"},
      {"-n=5", "db"},
      {"--force=x", "db"},
      {"-h", "-n", "nonsense"},
      {"-n", "5", "--help"},
      {"-n", "-h"},
      {"--full=1", "x"},
      {"--", "x"},
      {"--help=1"},
      {"-", "x"},
      {"-n", "5"},
  };
  // Each tool has its own golden file, so a changed message in one leaves the transcripts of the
  // others as they were.
  EXPECT_TRUE(testing_support::MatchesGolden(RunAll(testing_support::programs::kStockgen, "stockgen", cases),
                                             Golden("stockgen_command_lines.txt")));
}

}  // namespace
