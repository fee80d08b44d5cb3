// A first run as a Linux user, and runs without a terminal (cron, a script,
// a pipe): the database named by a path; a drive that does not exist, an
// argument that is neither drive nor directory, and stock files created,
// each said in one line on standard error; the usage text and the fatal
// report on standard error as well; the speaker silent. What was printed,
// the screen and the exit code stay as they were: each case is compared
// with a run that needs no message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::ReportRun;
using testing_support::RunOptions;

class BatchRunTest : public testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    fs::create_directory(work_);
    fs::create_directory(db_);
    fs::create_directory(capture_);
  }

  // The program in work_ with `args`, its keys, and only `env` (and the
  // tests' defaults, less `unset`) in its environment.
  ReportRun Run(std::vector<std::string> args, std::vector<std::pair<std::string, std::string>> env = {},
                std::vector<std::string> unset = {}) const {
    RunOptions options;
    options.Args = std::move(args);
    options.Input = GetParam().Keys;
    options.WorkingDirectory = work_;
    options.Env = std::move(env);
    options.Unset = std::move(unset);
    if (testing_support::FakeTimeAvailable()) options.FakeTime = kClockStart;
    return testing_support::RunReport(GetParam().Path, options, capture_);
  }

  // The line the program writes on standard error, after its name.
  std::string Line(const std::string& text) const { return std::string(GetParam().Name) + ": " + text + "\n"; }

  testing_support::ScratchDir scratch_;
  const std::string work_ = scratch_.File("work");
  const std::string db_ = scratch_.File("db");
  const std::string capture_ = scratch_.File("capture");
};

// Both runs printed the same, showed the same and ended the same.
void ExpectSameRun(const ReportRun& run, const ReportRun& reference) {
  EXPECT_TRUE(run.Process.Exited(reference.Process.ExitCode)) << run.Process.Describe();
  EXPECT_TRUE(run.Printer == reference.Printer) << "the printer bytes differ";
  EXPECT_EQ(run.ScreenRows(), reference.ScreenRows());
}

TEST_P(BatchRunTest, APathNamesTheDatabaseAsADriveWould) {
  GenerateDatabase(db_, 120);
  const ReportRun byLetter = Run({"C"}, {{"STOCK_DRIVE_C", db_}});
  ASSERT_TRUE(byLetter.Process.Exited(0)) << byLetter.Process.Describe();
  EXPECT_EQ(byLetter.Process.Stderr, "");
  for (const std::string& path : {db_, std::string("../db"), db_ + "/"}) {
    SCOPED_TRACE(path);
    const ReportRun byPath = Run({path});
    ExpectSameRun(byPath, byLetter);
    EXPECT_EQ(byPath.Process.Stderr, "");
  }
  EXPECT_TRUE(fs::is_empty(work_)) << "a file was made in the working directory";
}

struct DriveProblem {
  const char* Name;
  std::vector<std::string> Args;
  const char* DriveC;  // STOCK_DRIVE_C below the scratch directory; nullptr: unset
  const char* Says;    // WORK stands for the working directory
};

class DriveProblemTest : public BatchRunTest {};

TEST_P(DriveProblemTest, EachSaysWhereTheFilesAreLookedForAndWhatWasCreated) {
  // The reference: the same empty database made in a directory the drive
  // letter names; it says only what it created.
  const ReportRun reference = Run({"C"}, {{"STOCK_DRIVE_C", db_}});
  EXPECT_EQ(reference.Process.Stderr,
            Line("created empty stockdat.dta, codex.idx, descx.idx and typex.idx in " + db_ + " (they were missing)"));
  const DriveProblem problems[] = {
      {"DriveUnset", {"C"}, nullptr, "drive C does not exist: STOCK_DRIVE_C is unset"},
      {"DriveMistyped", {"c"}, "stok",
       "drive C does not exist: STOCK_DRIVE_C=SCRATCH/stok is no directory that can be entered, and no disk image"},
      {"DriveBWithoutVariable", {"B"}, nullptr, "drive B does not exist: STOCK_DRIVE_B is unset"},
      {"UnknownLetter", {"Z"}, nullptr, "Z is no drive (A, B or C) and no directory"},
      {"LetterWithColon", {"C:"}, nullptr, "C: is no drive (A, B or C) and no directory"},
      {"MistypedWord", {"stok"}, nullptr, "stok is no drive (A, B or C) and no directory"},
  };
  for (const DriveProblem& p : problems) {
    SCOPED_TRACE(p.Name);
    for (const auto& entry : fs::directory_iterator(work_)) fs::remove(entry.path());
    std::vector<std::pair<std::string, std::string>> env;
    if (p.DriveC != nullptr) env.emplace_back("STOCK_DRIVE_C", scratch_.File(p.DriveC));
    const ReportRun run = Run(p.Args, env);
    ExpectSameRun(run, reference);
    std::string says = p.Says;
    if (const size_t at = says.find("SCRATCH"); at != std::string::npos) says.replace(at, 7, scratch_.Path());
    EXPECT_EQ(run.Process.Stderr,
              Line(says + "; the stock files are looked for in " + work_) +
                  Line("created empty stockdat.dta, codex.idx, descx.idx and typex.idx in " + work_ +
                       " (they were missing)"));
  }
}

TEST_P(DriveProblemTest, APathThatNamesNothingEndsTheRunBeforeAnyStockFile) {
  testing_support::WriteFile(scratch_.File("notes.txt"), "not a disk image\n");
  const struct {
    const char* Name;
    std::string Argument;
    std::string Says;
  } mistakes[] = {
      {"Relative", "../nowhere", "../nowhere names no directory and no disk image"},
      {"Absolute", scratch_.File("no/such/dir/"), scratch_.File("no/such/dir/") + " names no directory and no disk image"},
      {"FileThatIsNoImage", scratch_.File("notes.txt"),
       scratch_.File("notes.txt") + " is no FAT disk image that can be read: it is shorter than one sector"},
      {"MissingImage", "../c.img::STOCK", "../c.img does not exist"},
  };
  for (const auto& m : mistakes) {
    SCOPED_TRACE(m.Name);
    const ReportRun run = Run({m.Argument});
    EXPECT_TRUE(run.Process.Exited(2)) << run.Process.Describe();
    EXPECT_EQ(run.Process.Stderr, Line(m.Says + "; no stock file was looked for or created"));
    EXPECT_TRUE(fs::is_empty(work_)) << "a file was made in the working directory";
    EXPECT_FALSE(fs::exists(scratch_.File("no"))) << "the path was made";
  }
}

TEST_P(DriveProblemTest, OnlyTheFilesThatWereMissingAreNamed) {
  GenerateDatabase(db_, 10);
  fs::remove(db_ + "/descx.idx");
  const ReportRun run = Run({db_});
  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr, Line("created empty descx.idx in " + db_ + " (it was missing)"));
}

TEST_P(BatchRunTest, TheUsageGoesToStandardErrorToo) {
  const ReportRun run = Run({});
  EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
  // The screen's five lines, as they stand on it.
  std::string screen;
  for (const std::string& row : run.ScreenRows()) {
    const size_t end = row.find_last_not_of(' ');
    if (end != std::string::npos) screen += row.substr(0, end + 1) + "\n";
  }
  ASSERT_EQ(std::count(screen.begin(), screen.end(), '\n'), 5) << screen;
  EXPECT_EQ(run.Process.Stderr, screen);
  EXPECT_EQ(run.Process.Stderr.rfind("Usage:", 0), 0u) << run.Process.Stderr;
  EXPECT_EQ(run.Printer, "");
  EXPECT_TRUE(fs::is_empty(work_));
}

TEST_P(BatchRunTest, AFatalReportIsOneLineWithTheNextStep) {
  GenerateDatabase(db_, 120);
  std::string types = ReadFile(db_ + "/typex.idx");
  types[957] = 57;  // page 1 claims 57 items
  testing_support::WriteFile(db_ + "/typex.idx", types);

  const ReportRun run = Run({db_});

  EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
  EXPECT_EQ(run.Process.Stderr,
            Line("store error 1006 on typex.idx, record 1: " + std::string(testing_support::kFatalExplanation) +
                 " The report is in " + db_ + "/RECSTOR.ERR. Next: stockdb check " + db_ +
                 " names the damage; stockdb rebuild " + db_ + " writes damaged indexes anew"));
  // The box and the report file are as they always were.
  ExpectErrorFile(db_ + "/RECSTOR.ERR", 1006, "typex.idx", 1);
  ExpectErrorBox(run.ScreenRows(), 1006, InfoLine::kReportWritten);
}

// The printer's failure is the line's first words, and the database is
// cleared of the blame the box's explanation puts on it.
TEST_P(BatchRunTest, APrinterThatCannotBeOpenedIsNamedAsTheCause) {
  GenerateDatabase(db_, 20);
  fs::create_directory(work_ + "/LPT1.PRN");
  const struct {
    const char* Name;
    std::optional<std::string> Printer;  // STOCK_LPT1; nullopt: unset
    std::string Says;                    // "cannot print to ..."
    int Code;
  } cases[] = {
      {"a missing directory", scratch_.File("no/such/dir/x.prn"),
       scratch_.File("no/such/dir/x.prn") + " (no such directory: " + scratch_.File("no/such/dir") + ")", ENOENT},
      {"a directory in the file's place", db_, db_ + " (it is a directory)", EISDIR},
      {"unset, with a directory LPT1.PRN where the program starts", std::nullopt,
       "LPT1.PRN in " + work_ + " (STOCK_LPT1 is unset) (it is a directory)", EISDIR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Empty is unset, and keeps RunReport's own printer file out.
    const ReportRun run = Run({db_}, {{"STOCK_LPT1", c.Printer.value_or("")}});

    EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
    EXPECT_EQ(run.Process.Stderr,
              Line("cannot print to " + c.Says + "; the database is not at fault. The report is in " + db_ +
                   "/RECSTOR.ERR (store error " + std::to_string(c.Code) +
                   " on stockdat.dta, record 0). Next: " +
                   (c.Printer ? "correct STOCK_LPT1, or the printer it names, and run again"
                              : "name the printer in STOCK_LPT1 (printer:NAME, raw:NAME or a file), and run again")));
    // The store still names the file whose step took the error.
    ExpectErrorFile(db_ + "/RECSTOR.ERR", c.Code, "stockdat.dta", 0);
    ExpectErrorBox(run.ScreenRows(), c.Code, InfoLine::kReportWritten);
  }
}

TEST_P(BatchRunTest, WithoutATerminalTheSpeakerDoesNotWait) {
  // 300 items beep once each on a terminal: 6 s of waits nobody hears here.
  GenerateDatabase(db_, 300);
  for (const char* speaker : {"unset", "off"}) {
    SCOPED_TRACE(speaker);
    std::vector<std::pair<std::string, std::string>> env = {{"STOCK_COUNTERS", "1"}};
    std::vector<std::string> unset;
    if (std::string(speaker) == "unset") {
      unset.push_back("STOCK_SPEAKER");
    } else {
      env.emplace_back("STOCK_SPEAKER", speaker);
    }
    const ReportRun run = Run({db_}, env, unset);
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    EXPECT_NE(run.Process.Stderr.find("; speaker waits 0 ms;"), std::string::npos) << run.Process.Stderr;
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, BatchRunTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& p) { return std::string(p.param.Name); });
INSTANTIATE_TEST_SUITE_P(Programs, DriveProblemTest, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace faults
