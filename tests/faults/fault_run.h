// Running a report program against a database in a drive directory of its
// own, with the screen dumped to a file, as the fault tests need it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/fatal_report_check.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_env.h"

namespace faults {

// The fatal report as every fault test reads it back.
using testing_support::ErrorFile;
using testing_support::ExpectErrorBox;
using testing_support::ExpectErrorFile;
using testing_support::InfoLine;
using testing_support::ReadErrorFile;
// The files a test reads back, and the old time that shows any write.
using testing_support::HasOldModificationTime;
using testing_support::ReadFile;
using testing_support::SetOldModificationTime;

// A program and the keys that take it through its questions to the walk:
// quendix lists by type, physical keeps the offered page length. Both walk
// typex.idx.
struct Program {
  const char* Name;
  std::string Path;
  const char* Keys;
};

inline const Program kQuendix{"quendix", testing_support::programs::kQuendix, "T"};
inline const Program kPhysical{"physical", testing_support::programs::kPhysical, "\n"};
inline const Program kPrograms[] = {kQuendix, kPhysical};

inline void PrintTo(const Program& p, std::ostream* os) { *os << p.Name; }

// One case of the fault matrix, run by one of the programs. A case names
// itself in its Name.
template <typename Case>
struct MatrixRun {
  Program Report;
  Case Fault;
};

template <typename Case>
void PrintTo(const MatrixRun<Case>& r, std::ostream* os) {
  *os << r.Report.Name << "/" << r.Fault.Name;
}

// A case that is no more than a named value of an enumeration, for a
// matrix whose runs differ in one choice.
template <typename Enum>
struct NamedValue {
  const char* Name;
  Enum Value;
};

// Every one of `cases` for each of the two programs.
template <typename Case, size_t Extent>
std::vector<MatrixRun<Case>> ForEachProgram(std::span<const Case, Extent> cases) {
  std::vector<MatrixRun<Case>> runs;
  for (const Program& program : kPrograms) {
    for (const Case& c : cases) runs.push_back({program, c});
  }
  return runs;
}

// The test name of a run: "quendix_" or "physical_" and the case's name.
template <typename Case>
std::string MatrixRunName(const testing::TestParamInfo<MatrixRun<Case>>& p) {
  return std::string(p.param.Report.Name) + "_" + p.param.Fault.Name;
}

// The moment the runs' clock starts at, where it can be pinned.
inline constexpr char kClockStart[] = "1987-03-05 10:00:00";

struct FaultRun {
  testing_support::RunResult Process;
  std::vector<std::string> Screen;  // the dumped rows, 25 when a dump was written
};

class FaultTest : public testing::Test {
 protected:
  void SetUp() override;

  // Runs `program` as "program C" (or with args_) in work_, drive C being
  // drive_, with the printer at `printer` (a path or "|command") and the
  // screen dumped.
  FaultRun Run(const Program& program, const std::string& printer,
               std::vector<std::pair<std::string, std::string>> env = {});
  // The same with the printer in a file of the scratch directory.
  FaultRun Run(const Program& program) { return Run(program, printerFile_); }

  std::string ErrorFilePath() const { return drive_ + "/RECSTOR.ERR"; }

  // Makes the next runs those of a user whom file permissions bind (nobody,
  // when the tests run as root), with the drive's and the work directory's
  // files open to it; false, with the reason, when that cannot be done.
  bool RunUnprivileged(std::string* whyNot);

  testing_support::ScratchDir scratch_;
  const std::string drive_ = scratch_.File("drivec");
  const std::string work_ = scratch_.File("work");
  std::string printerFile_ = scratch_.File("printer.out");
  std::string screenFile_ = scratch_.File("screen.txt");
  // A command that runs the program, e.g. as another user; empty: none.
  std::vector<std::string> runAs_;
  // The program's arguments.
  std::vector<std::string> args_{"C"};
  // Non-empty: the local time the program's clock starts at, where the clock
  // can be pinned (RunOptions::FakeTime).
  std::string clockStart_;
};

// The end of a run that met a fatal store error: exit code 1 and no signal.
::testing::AssertionResult EndedInFatalReport(const FaultRun& run);

}  // namespace faults
