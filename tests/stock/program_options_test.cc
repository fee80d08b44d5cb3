// --help, --version and unknown options of both programs: answered before
// anything is set up, so nothing is created or opened.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace {

using testing_support::RunProgram;
using testing_support::RunResult;

struct Case {
  std::string Argument;
  int ExitCode;
  std::string StdoutStart;  // what standard output begins with
  // Compared with the whole of standard error, not just its start, so an empty string demands that
  // nothing was printed there.
  std::string StderrStart;
};

class ProgramOptionsTest : public testing::TestWithParam<std::string> {};

TEST_P(ProgramOptionsTest, AreAnsweredWithoutTouchingAFile) {
  const std::string name = GetParam();
  const std::string program = std::string(STOCK_BIN_DIR) + "/" + name;
  // STOCK_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  const Case cases[] = {
      {"--help", 0, "Usage: " + name + " DRIVE|DIRECTORY\n", ""},
      {"-h", 0, "Usage: " + name + " DRIVE|DIRECTORY\n", ""},
      {"--version", 0, name + " " STOCK_VERSION "\n", ""},
      {"--drive", 2, "", name + ": unknown option --drive; " + name + " --help tells how to call it\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Argument);
    // A new directory for each case, so that the emptiness check at the end sees only what this
    // run left behind.
    testing_support::ScratchDir scratch;
    testing_support::RunOptions options;
    options.Args = {c.Argument};
    options.WorkingDirectory = scratch.Path();
    // Drive C is the working directory too, so a file made through either would show up in the
    // same check.
    options.Env = {{"STOCK_DRIVE_C", scratch.Path()}};
    const RunResult run = RunProgram(program, options);
    EXPECT_TRUE(run.Exited(c.ExitCode)) << run.Describe();
    // Cut to the expected length before comparing; for --drive that length is 0, so its standard
    // output goes unchecked.
    EXPECT_EQ(run.Stdout.substr(0, c.StdoutStart.size()), c.StdoutStart);
    EXPECT_EQ(run.Stderr, c.StderrStart);
    // No stock file, no LPT1.PRN, no RECSTOR.ERR.
    EXPECT_TRUE(std::filesystem::is_empty(scratch.Path()));
  }
}

TEST_P(ProgramOptionsTest, HelpNamesTheKeysTheEnvironmentAndTheExitStatus) {
  const std::string name = GetParam();
  testing_support::RunOptions options;
  options.Args = {"--help"};
  const RunResult run = RunProgram(std::string(STOCK_BIN_DIR) + "/" + name, options);
  for (const char* fact : {"Keys", "STOCK_LPT1", "STOCK_DRIVE_A", "STOCK_SPEAKER", "STOCK_SCREEN_DUMP",
                           "stockdat.dta", "RECSTOR.ERR", "Exit status"}) {
    EXPECT_NE(run.Stdout.find(fact), std::string::npos) << fact;
  }
}

// The Linux build's examples are a shell's; the Windows build's, cmd.exe's,
// are checked under Wine with the installed programs
// (tests/install/windows_package_test.sh).
TEST_P(ProgramOptionsTest, HelpGivesExamplesInTheShellOfItsSystem) {
  const std::string name = GetParam();
  testing_support::RunOptions options;
  options.Args = {"--help"};
  const RunResult run = RunProgram(std::string(STOCK_BIN_DIR) + "/" + name, options);
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  // What is piped in as keys depends on the program, so the first expected example differs between
  // the two.
  const std::string keys = name == "quendix" ? "echo T |" : "echo |";
  // Without the heading, find gives npos, which substr would answer by throwing. The min turns it
  // into the size, so examples is empty and the checks below fail with the full help text shown.
  const std::string examples = run.Stdout.substr(std::min(run.Stdout.find("\nExamples:\n"), run.Stdout.size()));
  // The first two lines may go on after the text given here; the third must end there.
  for (const std::string& line : {"  " + keys + " STOCK_LPT1=out.prn " + name + " ~/stock",
                                  "  STOCK_LPT1=printer: " + name + " ~/stock",
                                  "  STOCK_LPT1='|lptview --pdf out.pdf' " + name + " c.img::STOCK\n"}) {
    EXPECT_NE(examples.find(line), std::string::npos) << line << "\nin\n" << run.Stdout;
  }
  // Searched for in the whole help, not only in the examples.
  for (const char* windows : {"cmd.exe", "set \"", "%USERPROFILE%", "C:\\"}) {
    EXPECT_EQ(run.Stdout.find(windows), std::string::npos) << windows;
  }
}

// The parameter is both the file name under STOCK_BIN_DIR and the name the program is expected to
// print for itself.
INSTANTIATE_TEST_SUITE_P(Programs, ProgramOptionsTest, testing::Values("quendix", "physical"));

}  // namespace
