// A screen dump (STOCK_SCREEN_DUMP) that cannot be written: said on standard
// error at every kind of end, and the exit code stays what the end made it.
// The dump is a testing aid; its failure must not change what the exit means.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/named_case.h"
#include "tests/support/restricted_run.h"

namespace faults {
namespace {

using testing_support::PrintTo;

enum class DumpPlace {
  kFullDevice,        // /dev/full: the file opens, every write fails with ENOSPC
  kMissingDirectory,  // a file in a directory that does not exist
  kFullDisk,          // a file in a file system with no room left
};

enum class End {
  kNormal,       // the report printed: exit 0
  kInputEnded,   // no key before quendix's index was chosen: exit 2
  kFatalReport,  // a damaged type index: exit 1
};

struct DumpCase {
  const char* Name;
  Program Report;
  DumpPlace Place;
  End Ending;
  int ExitCode;
  const char* Reason;
};

class ScreenDumpTest : public FaultTest, public testing::WithParamInterface<DumpCase> {};

TEST_P(ScreenDumpTest, ThatCannotBeWrittenIsSaidAndTheExitCodeStays) {
  const DumpCase& c = GetParam();
  WriteSmallDatabase(drive_, 3);
  if (c.Ending == End::kFatalReport) {
    std::ofstream(drive_ + "/" + kTypes.Name, std::ios::binary | std::ios::trunc) << std::string(2048, '\xff');
  }
  Program program = c.Report;
  if (c.Ending == End::kInputEnded) program.Keys = "";
  switch (c.Place) {
    case DumpPlace::kFullDevice:
      screenFile_ = "/dev/full";
      break;
    case DumpPlace::kMissingDirectory:
      screenFile_ = scratch_.File("missing/screen.txt");
      break;
    case DumpPlace::kFullDisk: {
      std::filesystem::create_directory(scratch_.File("full"));
      std::string whyNot;
      const auto prefix = testing_support::WithFullFileSystem(scratch_.File("full"), &whyNot);
      if (!prefix) GTEST_SKIP() << whyNot;
      runAs_ = *prefix;
      screenFile_ = scratch_.File("full/screen.txt");
      break;
    }
  }
  const FaultRun run = Run(program);
  EXPECT_TRUE(run.Process.Exited(c.ExitCode)) << run.Process.Describe();
  const std::string line = std::string(c.Report.Name) + ": screen dump " + screenFile_ +
                           " could not be written: " + c.Reason + "\n";
  // Last, after whatever the end itself said.
  ASSERT_GE(run.Process.Stderr.size(), line.size()) << run.Process.Stderr;
  EXPECT_EQ(run.Process.Stderr.substr(run.Process.Stderr.size() - line.size()), line);
  EXPECT_EQ(run.Process.Stderr.find(line), run.Process.Stderr.size() - line.size()) << run.Process.Stderr;
}

constexpr const char* kNoRoom = "No space left on device; free some space or set STOCK_SCREEN_DUMP to another file";
constexpr const char* kNoDirectory = "No such file or directory; set STOCK_SCREEN_DUMP to another file";

INSTANTIATE_TEST_SUITE_P(
    Ends, ScreenDumpTest,
    testing::Values(DumpCase{"QuendixNormalEndFullDevice", kQuendix, DumpPlace::kFullDevice, End::kNormal, 0, kNoRoom},
                    DumpCase{"QuendixNormalEndMissingDirectory", kQuendix, DumpPlace::kMissingDirectory, End::kNormal,
                             0, kNoDirectory},
                    DumpCase{"QuendixNormalEndFullDisk", kQuendix, DumpPlace::kFullDisk, End::kNormal, 0, kNoRoom},
                    DumpCase{"QuendixInputEndedFullDevice", kQuendix, DumpPlace::kFullDevice, End::kInputEnded, 2,
                             kNoRoom},
                    DumpCase{"QuendixFatalReportMissingDirectory", kQuendix, DumpPlace::kMissingDirectory,
                             End::kFatalReport, 1, kNoDirectory},
                    DumpCase{"PhysicalNormalEndFullDisk", kPhysical, DumpPlace::kFullDisk, End::kNormal, 0, kNoRoom},
                    DumpCase{"PhysicalFatalReportFullDevice", kPhysical, DumpPlace::kFullDevice, End::kFatalReport,
                             1, kNoRoom}),
    testing_support::CaseName());

}  // namespace
}  // namespace faults
