// Running a store step that should end in the fatal report, in-process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "store/status.h"
#include "tests/support/test_env.h"

namespace testing_support {

struct FatalReport {
  bool ended = false;     // the process end was reached
  int exitCode = -1;
  uint16_t storeCode = 0;
  std::string errorFile;  // RECSTOR.ERR as written
};

template <typename Step>
FatalReport RunExpectingFatal(Step step) {
  FatalReport report;
  try {
    step();
  } catch (const ProcessEnded& e) {
    report.ended = true;
    report.exitCode = e.code;
    report.storeCode = store::StoreIoCode();
    report.errorFile = ReadFile("RECSTOR.ERR");
  }
  return report;
}

// The "Error", "File:" and "Record:" lines a report of code on file/record
// writes (the time line left out).
inline std::string ReportBody(uint16_t code, const std::string& file, int32_t record) {
  return "Error " + std::to_string(code) + ": Check the disk and the data files for damage or mismatch.\r\n\r\n" +
         "File: " + file + "\r\nRecord: " + std::to_string(record) + "\r\n";
}

// RECSTOR.ERR without its first two lines (time stamp and empty line).
inline std::string WithoutTimeLine(const std::string& errorFile) {
  size_t first = errorFile.find("\r\n");
  if (first == std::string::npos) return errorFile;
  size_t second = errorFile.find("\r\n", first + 2);
  return second == std::string::npos ? errorFile : errorFile.substr(second + 2);
}

#define EXPECT_FATAL(step, code, file, record)                                                 \
  do {                                                                                         \
    ::testing_support::FatalReport r_ = ::testing_support::RunExpectingFatal([&] { step; });  \
    EXPECT_TRUE(r_.ended) << "no fatal report";                                                \
    EXPECT_EQ(r_.exitCode, 1);                                                                 \
    EXPECT_EQ(r_.storeCode, code);                                                             \
    EXPECT_EQ(::testing_support::WithoutTimeLine(r_.errorFile),                               \
              ::testing_support::ReportBody(code, file, record));                              \
  } while (0)

}  // namespace testing_support
