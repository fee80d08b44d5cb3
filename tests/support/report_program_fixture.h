// Base of the tests that run a report program as a user runs it: drive C
// standing for a scratch directory of its own, a separate working directory
// for the program, and its printer and screen captured beside them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {

// A moment to start a run's clock at, and the date the report must show for
// it: a case of the tests that pin the clock, printed by its moment.
struct DateCase {
  const char* Now;
  const char* Date;
};

void PrintTo(const DateCase& c, std::ostream* os);

// The 25 rows of a screen dump whose first rows are `top` and the rest
// blank, to compare with ReportRun::ScreenRows.
std::vector<std::string> ScreenOf(std::vector<std::string> top);

class ReportProgramTest : public ::testing::Test {
 protected:
  // `program`: the built program's path, which a test suite of its own
  // passes from its default constructor.
  explicit ReportProgramTest(std::string program) : program_(std::move(program)) {}

  void SetUp() override;

  // Runs the program in `work_` with drive C standing for `drive_`, `keys`
  // on its standard input, under the clock pinned at `fakeNow` when it can
  // be pinned. `env` is added after STOCK_DRIVE_C, so it may name another
  // drive or the printer.
  ReportRun RunWithDriveC(std::vector<std::string> args, std::string keys, const std::string& fakeNow,
                          const std::vector<std::pair<std::string, std::string>>& env = {}) const;

  ScratchDir scratch_;
  const std::string drive_ = scratch_.File("drivec");
  const std::string work_ = scratch_.File("work");

 private:
  const std::string program_;
};

}  // namespace testing_support
