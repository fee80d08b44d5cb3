/*
 * Lays out scratch directories for a report program, runs it there through RunReport and pads
 * expected screens to 25 rows.
 */
#include "tests/support/report_program_fixture.h"

#include <filesystem>


namespace testing_support {

void PrintTo(const DateCase& c, std::ostream* os) { *os << c.Now; }

std::vector<std::string> ScreenOf(std::vector<std::string> top) {
  top.resize(25);
  return top;
}

void ReportProgramTest::SetUp() {
  ASSERT_TRUE(FileExists(program_)) << program_ << " has not been built";
  std::filesystem::create_directory(drive_);
  std::filesystem::create_directory(work_);
}

ReportRun ReportProgramTest::RunWithDriveC(std::vector<std::string> args, std::string keys, const std::string& fakeNow,
                                           const std::vector<std::pair<std::string, std::string>>& env) const {
  RunOptions options;
  options.Args = std::move(args);
  options.Input = std::move(keys);
  options.WorkingDirectory = work_;
  options.Env = {{"STOCK_DRIVE_C", drive_}};
  options.Env.insert(options.Env.end(), env.begin(), env.end());
  // Without the library the program runs under the real clock, so a test that expects a fixed date
  // has to check FakeTimeAvailable itself.
  if (FakeTimeAvailable()) options.FakeTime = fakeNow;
  return RunReport(program_, options, scratch_.Path());
}

}  // namespace testing_support
