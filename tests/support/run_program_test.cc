// The child-process runner the program tests stand on, tried on ordinary
// system commands.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace testing_support {
namespace {

TEST(RunProgramTest, PassesInputAndCapturesOutputErrorAndExitCode) {
  RunOptions options;
  options.Args = {"-c", "cat; echo problem >&2; exit 3"};
  // The explicit length carries the NUL and what follows it into the string; built from a plain
  // literal it would end after "keys".
  options.Input = std::string("keys\0\x1b\n", 6);

  const RunResult result = RunProgram("/bin/sh", options);

  EXPECT_TRUE(result.Exited(3)) << result.Describe();
  EXPECT_EQ(result.Stdout, std::string("keys\0\x1b\n", 6));
  EXPECT_EQ(result.Stderr, "problem\n");
}

// The whole output of env is compared, so a variable leaking in from the test's own environment
// fails the test. HOME is expected in its default place with the new value, which shows that a
// given name replaces the default and does not add a second entry.
TEST(RunProgramTest, EnvironmentIsMinimalPlusWhatIsGiven) {
  RunOptions options;
  options.Env = {{"STOCK_DRIVE_C", "/data"}, {"HOME", "/nowhere"}};

  const RunResult plain = RunProgram("/usr/bin/env", options);
  options.Unset = {"STOCK_SPEAKER"};
  const RunResult unset = RunProgram("/usr/bin/env", options);

  const char* inherited = std::getenv("PATH");
  const std::string path = std::string("PATH=") + (inherited != nullptr ? inherited : "/usr/local/bin:/usr/bin:/bin");
  EXPECT_EQ(plain.Stdout, path + "\nHOME=/nowhere\nSTOCK_SPEAKER=off\nSTOCK_DRIVE_C=/data\n");
  EXPECT_EQ(unset.Stdout, path + "\nHOME=/nowhere\nSTOCK_DRIVE_C=/data\n");
}

TEST(RunProgramTest, RunsInTheGivenDirectory) {
  RunOptions options;
  options.WorkingDirectory = "/";

  EXPECT_EQ(RunProgram("/bin/pwd", options).Stdout, "/\n");
}

TEST(RunProgramTest, TellsASignalFromAnExit) {
  RunOptions options;
  // The shell sends the signal to itself, so the process that RunProgram waits for is the one that
  // dies of it.
  options.Args = {"-c", "kill -SEGV $$"};

  const RunResult result = RunProgram("/bin/sh", options);

  EXPECT_EQ(result.Signal, 11);
  EXPECT_EQ(result.ExitCode, -1);
  EXPECT_FALSE(result.Exited(0));
}

TEST(RunProgramTest, ProgramThatCannotStartThrows) {
  EXPECT_THROW(RunProgram("/nonexistent/program", {}), std::runtime_error);
  RunOptions options;
  // /bin/true can be run, so the second exception comes from the missing directory.
  options.WorkingDirectory = "/nonexistent/directory";
  EXPECT_THROW(RunProgram("/bin/true", options), std::runtime_error);
}

TEST(RunProgramTest, FakeTimePinsTheClock) {
  if (!FakeTimeAvailable()) GTEST_SKIP() << "libfaketime is not installed";
  RunOptions options;
  // The format stops at the hour, so the time that passes while date starts cannot change the
  // expected text.
  options.Args = {"+%Y-%m-%d %H"};
  options.FakeTime = "1987-03-05 10:00:00";

  EXPECT_EQ(RunProgram("/bin/date", options).Stdout, "1987-03-05 10\n");
}

TEST(RunReportTest, CapturesPrinterAndScreenFiles) {
  ScratchDir scratch;
  WriteFile(scratch.File("printer.out"), "stale");
  RunOptions options;
  options.Args = {"-c", "printf 'A\\r\\n' > \"$STOCK_LPT1\"; printf 'row\\n' > \"$STOCK_SCREEN_DUMP\""};

  const ReportRun run = RunReport("/bin/sh", options, scratch.Path());

  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_EQ(run.Printer, "A\r\n");
  EXPECT_EQ(run.ScreenRows(), std::vector<std::string>{"row"});

  // Files the program never writes read as empty, not as a previous run's.
  options.Args = {"-c", "true"};
  // The command writes neither file, so without the removal before the run Printer would still
  // read "A\r\n" from the first one. RunReport takes its options by value: the capture paths it
  // added then are not in this object, and it again treats both files as its own to remove.
  const ReportRun quiet = RunReport("/bin/sh", options, scratch.Path());
  EXPECT_EQ(quiet.Printer, "");
  EXPECT_EQ(quiet.Screen, "");
}

}  // namespace
}  // namespace testing_support
