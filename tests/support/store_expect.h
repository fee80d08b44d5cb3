// Running a store step that should end in the fatal report, in-process, and
// checking the report it wrote (fatal_report_check.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "store/status.h"
#include "tests/support/fatal_report_check.h"
#include "tests/support/test_env.h"

namespace testing_support {

// The defaults describe a step that returned normally: Ended stays false and ExitCode keeps -1,
// which cannot pass for the expected 1.
struct FatalReport {
  bool Ended = false;     // the process end was reached
  int ExitCode = -1;
  uint16_t StoreCode = 0;
  std::string ErrorFile;  // RECSTOR.ERR as written
};

// Only ProcessEnded is caught, so other exceptions still reach the test. The store code and the
// error file are read after the throw has unwound the step.
template <typename Step>
FatalReport RunExpectingFatal(Step step) {
  FatalReport report;
  try {
    step();
  } catch (const ProcessEnded& e) {
    report.Ended = true;
    report.ExitCode = e.Code;
    report.StoreCode = store::StoreIoCode();
    report.ErrorFile = ReadFile(kErrorFileName);
  }
  return report;
}

// A comma outside parentheses in step would split the macro's arguments. code is evaluated twice,
// so it must have no side effects. The time line is dropped before comparing because it varies
// between runs.
#define EXPECT_FATAL(step, code, file, record)                                                 \
  do {                                                                                         \
    ::testing_support::FatalReport r_ = ::testing_support::RunExpectingFatal([&] { step; });  \
    EXPECT_TRUE(r_.Ended) << "no fatal report";                                                \
    EXPECT_EQ(r_.ExitCode, 1);                                                                 \
    EXPECT_EQ(r_.StoreCode, code);                                                             \
    EXPECT_EQ(::testing_support::WithoutTimeLine(r_.ErrorFile),                               \
              ::testing_support::ReportBody(code, file, record));                              \
  } while (0)

}  // namespace testing_support
