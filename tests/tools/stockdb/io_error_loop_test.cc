// Every operation that writes a database (import, rebuild, copy), failed at each of its file-system
// calls in turn: first the Nth call alone, then every call from the Nth on
// (a full disk, a pulled stick). Each run either succeeds with the new
// database whole, or says it failed; and the database in place, once the
// next command has turned back by the journal what a failed run left, is
// always whole, all four files the old ones or all the new ones, never a
// mix, and checks clean; in a directory and in a disk image alike.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/disk_images.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/named_case.h"
#include "tests/support/scratch_dir.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/exchange/export.h"
#include "tools/stockdb/exchange/import.h"
#include "tools/stockdb/checking/check.h"
#include "tools/stockdb/checking/findings.h"
#include "tools/stockdb/commands/rebuild.h"
#include "tools/stockdb/commands/copy.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockdb/writing/recovery.h"
#include "tools/stockgen/database_writer.h"
#include "tools/stockgen/item_generator.h"

namespace {

namespace fs = std::filesystem;
using stockdb::FileId;
using testing_support::FaultyFileSystem;

// The four files' bytes; a missing file is an empty entry and `Whole` false.
struct Snapshot {
  std::array<std::vector<uint8_t>, stockdb::kFileCount> Bytes;
  bool Whole = true;
  bool operator==(const Snapshot& other) const { return Whole == other.Whole && Bytes == other.Bytes; }
};

Snapshot Take(const std::string& place) {
  Snapshot snapshot;
  const stockdb::Database db = stockdb::OpenDatabase(place);
  for (FileId id : stockdb::kAllFiles) {
    const stockdb::StockFile& file = db.Files[id];
    snapshot.Whole = snapshot.Whole && file.Present;
    const std::span<const uint8_t> bytes = file.Bytes();
    snapshot.Bytes[static_cast<size_t>(id)].assign(bytes.begin(), bytes.end());
  }
  return snapshot;
}

bool ChecksClean(const std::string& place) {
  return stockdb::CheckDatabase(stockdb::OpenDatabase(place), stockdb::kFindingsPerKind).Found.TotalErrors() == 0;
}

enum class Writer { kImport, kRebuild, kCopy };

struct Operation {
  const char* Name;
  Writer Writes;
  bool Image;  // into a disk image, through mtools
  bool FromImage = false;  // copy's source in a disk image, read through our FAT reader
};

class IoErrorLoopTest : public testing::TestWithParam<Operation> {
 protected:
  void SetUp() override {
    if (GetParam().Image || GetParam().FromImage) {
      if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
    }
    // Temporary directories of the test's own: those failed runs leave are
    // swept by the next run, and none of another process's are counted.
    fs::create_directories(scratch_.File("tmp"));
    temporary_ = std::make_unique<testing_support::ScopedSetting>("TMPDIR", scratch_.File("tmp").c_str());
    // The old database, and the items the import brings (another set).
    const std::string old = scratch_.File("old");
    ASSERT_TRUE(stockgen::WriteStockFiles(old, stockgen::GenerateItems(150, 2), stockgen::IndexBuild::kInserted).IsOk());
    source_ = scratch_.File("source");
    ASSERT_TRUE(
        stockgen::WriteStockFiles(source_, stockgen::GenerateItems(20, 1), stockgen::IndexBuild::kInserted).IsOk());
    csv_ = scratch_.File("items.csv");
    stockdb::ExportOptions exported;
    exported.Output = csv_;
    ASSERT_EQ(stockdb::RunExport(stockdb::OpenDatabase(source_), exported).ExitCode, 0);
    if (GetParam().FromImage) {
      testing_support::MakeImage(testing_support::ImageKind::kFloppy, scratch_.File("source.img"), source_);
      source_ = scratch_.File("source.img") + "::";
    }

    if (GetParam().Image) {
      pristine_ = scratch_.File("pristine.img");
      testing_support::MakeImage(testing_support::ImageKind::kFloppy, pristine_, old);
      place_ = scratch_.File("disk.img") + "::";
    } else {
      pristine_ = old;
      place_ = scratch_.File("db");
    }
  }

  // The old database in place again. A directory keeps what failed runs
  // left beside it: a later run must not mind.
  void Restore() {
    if (GetParam().Image) {
      fs::copy_file(pristine_, scratch_.File("disk.img"), fs::copy_options::overwrite_existing);
      return;
    }
    fs::create_directories(place_);
    for (const fs::directory_entry& e : fs::directory_iterator(pristine_)) {
      fs::copy_file(e.path(), place_ + "/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
    }
  }

  // Where the journal is: the directory, or the directory in the image.
  std::unique_ptr<stockdb::Place> JournalPlace() const {
    if (!GetParam().Image) return nullptr;
    const stockdb::DatabasePlace place = stockdb::LocateDatabase(place_);
    return std::make_unique<stockdb::ImagePlace>(
        stockdb::ImageTarget{place_, place.Image, place.VolumeOffset});
  }

  stockdb::Recovery RecoverAsTheNextCommandWould() {
    if (std::unique_ptr<stockdb::Place> journal = JournalPlace()) {
      return stockdb::TurnBackInterrupted(*journal);
    }
    return stockdb::TurnBackInterrupted(place_);
  }

  bool HasJournal() {
    std::string name;
    std::string text;
    if (std::unique_ptr<stockdb::Place> journal = JournalPlace()) {
      return !journal->ReadJournal(&name, &text).IsOk() || !name.empty();
    }
    return !stockdb::FindJournal(place_, &name).IsOk() || !name.empty();
  }

  // The whole command, from its first look at its source on.
  stockdb::SaidLines RunOperation() {
    switch (GetParam().Writes) {
      case Writer::kImport: {
        stockdb::ImportOptions options;
        options.From = csv_;
        options.Force = true;
        return stockdb::RunImport(place_, options);
      }
      case Writer::kRebuild: {
        stockdb::RebuildOptions options;
        options.Force = true;
        return stockdb::RunRebuild(place_, options);
      }
      case Writer::kCopy:
        return stockdb::RunCopy(source_, stockdb::OpenDatabase(source_), place_, {.Force = true});
    }
    return {};
  }

  testing_support::ScratchDir scratch_{testing_support::ScratchDir::kAside};
  std::unique_ptr<testing_support::ScopedSetting> temporary_;
  std::string source_;  // the other database: what copy brings, and the import's items
  std::string csv_;
  std::string pristine_;
  std::string place_;
};

TEST_P(IoErrorLoopTest, EveryFailedCallLeavesTheOldOrTheNewDatabaseWhole) {
  Restore();
  const Snapshot old = Take(place_);
  ASSERT_TRUE(old.Whole);
  ASSERT_TRUE(ChecksClean(place_));

  FaultyFileSystem faulty;
  long calls = 0;
  {
    stockdb::SaidLines clean;
    {
      FaultyFileSystem::Installed installed(faulty);
      clean = RunOperation();
    }
    ASSERT_EQ(clean.ExitCode, 0) << clean.ErrText();
    calls = faulty.Calls();
  }
  const Snapshot fresh = Take(place_);
  ASSERT_TRUE(fresh.Whole);
  ASSERT_FALSE(fresh == old) << "the operation must change the database for the loop to tell old from new";
  ASSERT_GT(calls, 0);

  const int errors[] = {EIO, ENOSPC, EACCES};
  long tried = 0;
  long mixed = 0;
  long recovered = 0;
  long mixedAfter = 0;
  for (const bool persistent : {false, true}) {
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE((persistent ? "every call from " : "call ") + std::to_string(n) + " of " + std::to_string(calls));
      Restore();
      faulty.Reset();
      faulty.FailAt(n, errors[n % 3], persistent);
      stockdb::SaidLines run;
      {
        FaultyFileSystem::Installed installed(faulty);
        run = RunOperation();
      }
      const int status = run.ExitCode;
      ++tried;
      const std::string said = run.ErrText();
      Snapshot now = Take(place_);
      const bool mix = !(now == old || now == fresh);
      if (mix) {
        // Only a disk that refuses everything from some moment on, the
        // turning back included, can leave part old, part new: the message
        // must then name the new files left in place.
        ++mixed;
        EXPECT_TRUE(persistent) << "a mix of old and new files; said: " << said;
        EXPECT_TRUE(said.find("already in place") != std::string::npos ||
                    said.find("could not be turned back") != std::string::npos ||
                    said.find("the database in the image") != std::string::npos)
            << "a mix of old and new files not named; said: " << said;
      }
      // The next stockdb command, on a sound disk, turns back by the journal
      // whatever the failed run left: then the database is whole, always,
      // and no journal is left.
      if (mix) {
        EXPECT_NE(said.find("stockdb check " + place_), std::string::npos)
            << "the message must say which command gets the old files back; said: " << said;
      }
      const stockdb::Recovery recovery = RecoverAsTheNextCommandWould();
      EXPECT_NE(recovery.What, stockdb::Recovery::Outcome::kCannot) << recovery.Failure.ToString();
      EXPECT_TRUE(recovery.Failure.IsOk()) << recovery.Failure.ToString();
      EXPECT_FALSE(HasJournal()) << said;
      now = Take(place_);
      if (recovery.What == stockdb::Recovery::Outcome::kTurnedBack) ++recovered;
      if (status == 0) {
        // A success is never turned back: its journal was gone before it
        // said so. A failure it may rightly pass over (a backup from an
        // earlier run not removed, a directory not flushed) ends in the new
        // database, never in a false success.
        EXPECT_EQ(recovery.What, stockdb::Recovery::Outcome::kNoJournal) << said;
        EXPECT_TRUE(now == fresh) << said;
      } else {
        EXPECT_NE(said, "") << "a failure must be said";
      }
      if (!(now == old || now == fresh)) ++mixedAfter;
      EXPECT_TRUE(now == old || now == fresh) << "a mix of old and new files after the recovery; said: " << said;
      EXPECT_TRUE(ChecksClean(place_)) << said;
    }
  }
  std::printf("%s: %ld calls on a clean run, %ld failed runs, %ld left part new (named), %ld turned back by the "
              "journal, %ld part new after that\n",
              GetParam().Name, calls, tried, mixed, recovered, mixedAfter);
}

INSTANTIATE_TEST_SUITE_P(Writers, IoErrorLoopTest,
                         testing::Values(Operation{"ImportIntoDirectory", Writer::kImport, false},
                                         Operation{"RebuildDirectory", Writer::kRebuild, false},
                                         Operation{"CopyIntoDirectory", Writer::kCopy, false},
                                         Operation{"ImportIntoImage", Writer::kImport, true},
                                         Operation{"RebuildInImage", Writer::kRebuild, true},
                                         Operation{"CopyIntoImage", Writer::kCopy, true},
                                         Operation{"CopyOutOfImage", Writer::kCopy, false, true}),
                         testing_support::CaseName());

}  // namespace
