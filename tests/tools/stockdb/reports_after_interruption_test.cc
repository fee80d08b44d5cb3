// The reports in the window a failed replacement leaves: the journal still
// beside the files, part old, part new, until the next stockdb command
// turns them back. Neither report reads the database then: each says what
// happened and which command ends it, ends with exit code 1, prints
// nothing and leaves every file as it was; after `stockdb check` it prints
// the old database again. A journal torn in the writing, written before
// anything was touched, keeps nothing from being read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "format/replacement_journal.h"
#include "tests/support/disk_images.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/export.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockgen/database_writer.h"
#include "tools/stockgen/item_generator.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

struct Report {
  const char* Name;
  std::string Path;
  const char* Keys;
};

// Variables set for a run, NAME and value.
using Settings = std::vector<std::pair<std::string, std::string>>;

const Report kReports[] = {{"quendix", testing_support::programs::kQuendix, "T"},
                           {"physical", testing_support::programs::kPhysical, "\n"}};

// The line each report ends with beside a whole journal in `place`.
std::string InterruptedLine(const char* program, const std::string& place) {
  return std::string(program) + ": an operation of stockdb was interrupted in " + place +
         " (STOCKDB.JNL is there): run `stockdb check " + place +
         "` to finish it (the old files come back), then print again\n";
}

// Every file in a directory, by name, with its bytes.
std::vector<std::pair<std::string, std::string>> FilesIn(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    files.emplace_back(e.path().filename().string(), ReadFile(e.path().string()));
  }
  std::sort(files.begin(), files.end());
  return files;
}

class ReportsAfterInterruptionTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(capture_);
    old_ = scratch_.File("old");
    EXPECT_TRUE(stockgen::WriteStockFiles(old_, stockgen::GenerateItems(60, 2), stockgen::IndexBuild::kInserted).IsOk());
  }

  // `env` adds what the place needs: the directory a drive letter stands for.
  testing_support::ReportRun RunReport(const Report& report, const std::string& place, Settings env = {}) {
    testing_support::RunOptions options;
    options.Args = {place};
    options.Input = report.Keys;
    options.WorkingDirectory = scratch_.Path();
    options.Env = std::move(env);
    if (testing_support::FakeTimeAvailable()) options.FakeTime = "1987-03-05 10:00:00";
    return testing_support::RunReport(report.Path, options, capture_);
  }

  // What each report prints of `place`, which it must read.
  std::vector<std::string> Printouts(const std::string& place) {
    std::vector<std::string> printed;
    for (const Report& report : kReports) {
      const testing_support::ReportRun run = RunReport(report, place);
      EXPECT_TRUE(run.Process.Exited(0)) << report.Name << ": " << run.Process.Describe();
      EXPECT_EQ(run.Process.Stderr, "") << report.Name;
      printed.push_back(run.Printer);
    }
    return printed;
  }

  // Both reports refuse `place`, shown as `shown`: the line, exit 1,
  // nothing printed.
  void ExpectBothReportsRefuse(const std::string& place, const std::string& shown, const Settings& env = {}) {
    for (const Report& report : kReports) {
      SCOPED_TRACE(report.Name);
      const testing_support::ReportRun run = RunReport(report, place, env);
      EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
      EXPECT_EQ(run.Process.Stderr, InterruptedLine(report.Name, shown));
      EXPECT_EQ(run.Printer, "");
    }
  }

  // Both reports refuse the directory `dir`, and leave no error report and
  // every file in it as it was, its time included.
  void ExpectRefused(const std::string& dir) {
    const auto before = FilesIn(dir);
    for (const auto& [name, bytes] : before) testing_support::SetOldModificationTime(dir + "/" + name);
    ExpectBothReportsRefuse(dir, dir);
    EXPECT_TRUE(FilesIn(dir) == before) << "a file was made, removed or written";
    for (const auto& [name, bytes] : before) {
      EXPECT_TRUE(testing_support::HasOldModificationTime(dir + "/" + name)) << name << " was written";
    }
  }

  // `stockdb check PLACE` turns the replacement back, says so, and finds
  // the old database sound.
  void ExpectCheckTurnsBack(const std::string& place) {
    const testing_support::RunResult run =
        testing_support::RunProgram(testing_support::programs::kStockdb, {.Args = {"check", place}});
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    EXPECT_NE(run.Stderr.find("turned back by its journal"), std::string::npos) << run.Stderr;
  }

  testing_support::ScratchDir scratch_{testing_support::ScratchDir::kAside};
  const std::string capture_ = scratch_.File("capture");
  std::string old_;
};

TEST_F(ReportsAfterInterruptionTest, AnImportThatFailedHalfWayIsNotReadUntilCheckTurnsItBack) {
  // The import into a copy of the old database, its disk refusing every
  // call from some moment on, the turning back included: the first such
  // moment at which it leaves its journal and some new files in place.
  const std::string source = scratch_.File("source");
  EXPECT_TRUE(stockgen::WriteStockFiles(source, stockgen::GenerateItems(20, 1), stockgen::IndexBuild::kInserted).IsOk());
  const std::string csv = scratch_.File("items.csv");
  stockdb::ExportOptions exported;
  exported.Output = csv;
  ASSERT_EQ(stockdb::RunExport(stockdb::OpenDatabase(source), exported).ExitCode, 0);
  const std::string db = scratch_.File("db");
  const auto restore = [&] {
    fs::remove_all(db);
    fs::copy(old_, db);
  };
  const auto import = [&](testing_support::FaultyFileSystem& faulty) {
    stockdb::ImportOptions options;
    options.From = csv;
    options.Force = true;
    const testing_support::FaultyFileSystem::Installed installed(faulty);
    return stockdb::RunImport(db, options).ExitCode;
  };
  restore();
  const std::vector<std::string> oldPrintouts = Printouts(db);
  testing_support::FaultyFileSystem faulty;
  ASSERT_EQ(import(faulty), 0);
  const long calls = faulty.Calls();
  bool leftHalfDone = false;
  for (long n = 1; n <= calls && !leftHalfDone; ++n) {
    restore();
    faulty.Reset();
    faulty.FailAt(n, EIO, true);
    if (import(faulty) == 0) continue;
    std::string journal;
    ASSERT_TRUE(stockdb::FindJournal(db, &journal).IsOk());
    leftHalfDone = !journal.empty() && FilesIn(db) != FilesIn(old_) &&
                   ReadFile(db + "/stockdat.dta") != ReadFile(old_ + "/stockdat.dta");
  }
  ASSERT_TRUE(leftHalfDone) << "no failed import left its journal and a new data file in place";

  ExpectRefused(db);
  ExpectCheckTurnsBack(db);
  EXPECT_EQ(Printouts(db), oldPrintouts);
}

// Journals written as stockdb writes them, in the case of the files or not,
// whole or torn in the writing, and a place reached through a drive letter.
struct JournalCase {
  const char* Name;
  const char* FileName;
  bool Torn;
};

const JournalCase kJournalCases[] = {
    {"LowerCase", "stockdb.jnl", false},
    {"UpperCase", "STOCKDB.JNL", false},
    {"MixedCase", "StockDB.Jnl", false},
    {"Torn", "stockdb.jnl", true},
};

class JournalKindTest : public ReportsAfterInterruptionTest, public testing::WithParamInterface<JournalCase> {};

TEST_P(JournalKindTest, AWholeJournalKeepsTheReportsFromReadingATornOneDoesNot) {
  // Nothing placed yet: the new data file beside the old one under its
  // temporary name, as a run leaves it that stopped right after the
  // journal.
  const std::string db = scratch_.File("db");
  fs::copy(old_, db);
  const std::vector<std::string> oldPrintouts = Printouts(db);
  fs::copy_file(old_ + "/codex.idx", db + "/.stockdat.dta.import-x1");
  const stockdb::JournalEntry entries[] = {{".stockdat.dta.import-x1", "stockdat.dta", "stockdat.bak", true}};
  std::string text = stockdb::JournalText(entries);
  if (GetParam().Torn) text.resize(text.size() - format::kJournalEnding.size() + 1);
  testing_support::WriteFile(db + "/" + GetParam().FileName, text);

  if (GetParam().Torn) {
    EXPECT_EQ(Printouts(db), oldPrintouts);
    EXPECT_TRUE(fs::exists(db + "/" + GetParam().FileName)) << "the reports leave the journal to stockdb";
    return;
  }
  ExpectRefused(db);
  // Through drive C, the place is named as the directory it stands for.
  ExpectBothReportsRefuse("C", db, {{"STOCK_DRIVE_C", db}});
  ExpectCheckTurnsBack(db);
  EXPECT_FALSE(fs::exists(db + "/.stockdat.dta.import-x1"));
  EXPECT_EQ(Printouts(db), oldPrintouts);
}

INSTANTIATE_TEST_SUITE_P(Journals, JournalKindTest, testing::ValuesIn(kJournalCases),
                         [](const testing::TestParamInfo<JournalCase>& p) { return std::string(p.param.Name); });

TEST_F(ReportsAfterInterruptionTest, AJournalInADiskImageKeepsTheReportsFromReadingIt) {
  if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
  const std::string image = scratch_.File("disk.img");
  testing_support::MakeFloppyImage(image, old_);
  const std::string place = image + "::";
  const std::vector<std::string> oldPrintouts = Printouts(place);
  // As the image writer leaves it when it stops after the journal: the
  // journal in the image, nothing renamed yet.
  const stockdb::DatabasePlace located = stockdb::LocateDatabase(place);
  ASSERT_EQ(located.What, stockdb::DatabasePlace::Kind::kImage);
  const stockdb::JournalEntry entries[] = {{"STOCKDAT.NEW", "STOCKDAT.DTA", "STOCKDAT.BAK", true}};
  ASSERT_TRUE(stockdb::ImagePlace({place, located.Image, located.VolumeOffset})
                  .WriteJournal(stockdb::kImageJournalName, entries)
                  .IsOk());
  const std::string imageBytes = ReadFile(image);
  testing_support::SetOldModificationTime(image);

  ExpectBothReportsRefuse(place, place);
  EXPECT_TRUE(ReadFile(image) == imageBytes) << "the image was written";
  EXPECT_TRUE(testing_support::HasOldModificationTime(image));
  EXPECT_FALSE(fs::exists(scratch_.File("RECSTOR.ERR")));
  ExpectCheckTurnsBack(place);
  EXPECT_EQ(Printouts(place), oldPrintouts);
}

}  // namespace
