#include "tests/faults/fault_run.h"

#include <unistd.h>

#include <filesystem>

#include "tests/support/restricted_run.h"

namespace faults {

void FaultTest::SetUp() {
  std::filesystem::create_directory(drive_);
  std::filesystem::create_directory(work_);
}

FaultRun FaultTest::Run(const Program& program, const std::string& printer,
                        std::vector<std::pair<std::string, std::string>> env) {
  // Only a file a run left: the dump may be a device such as /dev/full,
  // which must outlive the test (and the tests may run as root) and reads
  // without end.
  const auto isFile = [this] {
    std::error_code ignored;
    return std::filesystem::is_regular_file(std::filesystem::symlink_status(screenFile_, ignored));
  };
  if (isFile()) ::unlink(screenFile_.c_str());
  testing_support::RunOptions options;
  options.Args = args_;
  options.Input = program.Keys;
  options.WorkingDirectory = work_;
  options.Env = {{"STOCK_DRIVE_C", drive_}, {"STOCK_LPT1", printer}, {"STOCK_SCREEN_DUMP", screenFile_}};
  options.Env.insert(options.Env.end(), env.begin(), env.end());
  if (!clockStart_.empty() && testing_support::FakeTimeAvailable()) options.FakeTime = clockStart_;
  FaultRun run;
  // The printer is not read back: it may be a device such as /dev/full.
  run.Process = testing_support::RunProgramUnder(runAs_, program.Path, options);
  const std::string screen = isFile() ? testing_support::ReadFile(screenFile_) : "";
  size_t start = 0;
  for (size_t end; (end = screen.find('\n', start)) != std::string::npos; start = end + 1)
    run.Screen.push_back(screen.substr(start, end - start));
  return run;
}

bool FaultTest::RunUnprivileged(std::string* whyNot) {
  const auto prefix = testing_support::AsUnprivilegedUser(whyNot);
  // Returning here leaves the members as they were.
  if (!prefix) return false;
  runAs_ = *prefix;
  testing_support::OpenToEveryone(scratch_.Path(), {drive_, work_});
  // Both outputs move into the working directory, one of the two handed to OpenToEveryone.
  printerFile_ = work_ + "/printer.out";
  screenFile_ = work_ + "/screen.txt";
  return true;
}

::testing::AssertionResult EndedInFatalReport(const FaultRun& run) {
  // Only the exit code is judged here, not the error file or the box.
  if (run.Process.Exited(1)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "expected exit 1 after a fatal report, got " << run.Process.Describe();
}

}  // namespace faults
