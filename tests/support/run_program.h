// Running one of the programs as a child process, the way a user or a batch
// job meets it: its own argv, working directory, environment and keys on
// standard input, and afterwards its exit status, its standard output and
// error, the bytes it printed and the screen it left.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct RunOptions {
  // argv[1], argv[2], ...; argv[0] is the program's path.
  std::vector<std::string> Args;
  // Empty: the caller's working directory.
  std::string WorkingDirectory;
  // Added to the child's environment, which otherwise holds only PATH, HOME
  // and STOCK_SPEAKER=off. A name given here replaces the default; an empty
  // value still sets the variable (use Unset to leave one out).
  std::vector<std::pair<std::string, std::string>> Env;
  // Names left out of the environment, also the defaults (e.g. "STOCK_SPEAKER").
  std::vector<std::string> Unset;
  // Standard input: these bytes, then end of input. Not a terminal.
  std::string Input;
  // Non-empty: run under libfaketime with the clock starting at this local
  // time, e.g. "1987-03-05 10:00:00". See FakeTimeAvailable.
  std::string FakeTime;
  // A safety net only: a child still running after this many seconds is
  // killed (SIGKILL), which a test sees as Signal 9 instead of a hang.
  int KillAfterSeconds = 60;
};

struct RunResult {
  // The exit code when the child exited, -1 when a signal ended it.
  int ExitCode = -1;
  // The signal that ended the child, 0 when it exited.
  int Signal = 0;
  std::string Stdout;
  std::string Stderr;

  bool Exited(int code) const { return Signal == 0 && ExitCode == code; }
  // "exit 2" / "signal 11", and the captured error output, for failure messages.
  std::string Describe() const;
};

// Runs `program` to its end. Throws std::runtime_error when it cannot be
// started at all (no such file, not executable, the working directory
// missing); a program that starts and fails is reported in the result.
RunResult RunProgram(const std::string& program, const RunOptions& options);

// Whether libfaketime is installed where RunOptions::FakeTime expects it.
bool FakeTimeAvailable();
// The preload library RunOptions::FakeTime uses.
extern const char* const kFakeTimeLibrary;

// A run of a report program with its printer and screen captured in files
// of `captureDir` (an absolute directory that exists, outside the program's
// data directory): STOCK_LPT1 and STOCK_SCREEN_DUMP are set unless the
// options already name them. The capture files are removed before the run,
// so a file the program never wrote reads as empty.
struct ReportRun {
  RunResult Process;
  std::string Printer;  // every byte sent to LPT1
  std::string Screen;   // the screen dump: 25 lines, each ending in LF
  std::string PrinterPath;
  std::string ScreenPath;

  // The 25 screen rows, without line ends; fewer when no dump was written.
  std::vector<std::string> ScreenRows() const;
};

ReportRun RunReport(const std::string& program, RunOptions options, const std::string& captureDir);

}  // namespace testing_support
