// A placement interrupted at each point, as a crash leaves it: the journal
// written, some of the new files put in place. The next command turns it
// back to the old database, whole; one that cannot (a read-only directory)
// refuses the database and says what to do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/disk_images.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"
#include "tools/stockdb/database/database.h"
#include "tools/stockdb/writing/image_place.h"
#include "tools/stockdb/writing/journal.h"
#include "tools/stockdb/database/mtools.h"
#include "tools/stockdb/writing/replacement.h"
#include "tools/stockdb/writing/recovery.h"
#include "tools/stockgen/database_writer.h"
#include "tools/stockgen/item_generator.h"

namespace {

namespace fs = std::filesystem;
using stockdb::JournalEntry;
using testing_support::FaultyFileSystem;
using testing_support::ReadFile;

// What is said on a stream, as text.
std::vector<std::string> NamesIn(const std::string& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(directory)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// `stockdb check PLACE`, run after an interrupted write: it turns the
// write back by `journal` before it reads, says so, and finds nothing wrong.
void ExpectCheckTurnsBackFirst(const std::string& place, const std::string& journal) {
  const testing_support::RunResult run =
      testing_support::RunProgram(testing_support::programs::kStockdb, {.Args = {"check", place}});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_NE(run.Stderr.find("stockdb check: " + place + ": an earlier stockdb run was interrupted putting new files "
                            "in place; turned back by its journal " + journal + ": the old files are back\n"),
            std::string::npos)
      << run.Stderr;
}

class RecoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    old_ = scratch_.File("old");
    EXPECT_TRUE(stockgen::WriteStockFiles(old_, stockgen::GenerateItems(60, 2), stockgen::IndexBuild::kInserted).IsOk());
    fresh_ = scratch_.File("new");
    EXPECT_TRUE(stockgen::WriteStockFiles(fresh_, stockgen::GenerateItems(20, 1), stockgen::IndexBuild::kInserted).IsOk());
    db_ = scratch_.File("db");
  }

  // The database with the old files (or none), the new ones beside them
  // under temporary names, the journal written, and the first `placed`
  // put in place as a run does it: the old kept by a hard link, the new
  // renamed over it. The backups are named as stockdb before the one
  // backup rule named them (stockdat.dta.bak): a journal an older stockdb
  // left is turned back the same, as it names every file it touched.
  void Interrupt(size_t placed, bool hadOld) {
    fs::create_directories(db_);
    std::vector<JournalEntry> entries;
    for (const stockdb::StockFileSpec& spec : stockdb::StockFileSpecs()) {
      const std::string name(spec.Name);
      if (hadOld) fs::copy_file(old_ + "/" + name, db_ + "/" + name);
      fs::copy_file(fresh_ + "/" + name, db_ + "/." + name + ".test-1");
      entries.push_back({"." + name + ".test-1", name, name + ".bak", hadOld});
    }
    ASSERT_TRUE(stockdb::WriteJournal(db_ + "/stockdb.jnl", db_, entries).IsOk());
    for (size_t i = 0; i < placed; ++i) {
      const JournalEntry& e = entries[i];
      if (hadOld) fs::create_hard_link(db_ + "/" + e.Target, db_ + "/" + e.Backup);
      fs::rename(db_ + "/" + e.Temporary, db_ + "/" + e.Target);
    }
  }

  // The four files, each as the old database has it.
  void ExpectOld() {
    EXPECT_EQ(NamesIn(db_), NamesIn(old_));
    for (const stockdb::StockFileSpec& spec : stockdb::StockFileSpecs()) {
      const std::string name(spec.Name);
      EXPECT_EQ(ReadFile(db_ + "/" + name), ReadFile(old_ + "/" + name)) << name;
    }
  }

  testing_support::ScratchDir scratch_{testing_support::ScratchDir::kAside};
  std::string old_;
  std::string fresh_;
  std::string db_;
};

// A name the journal cannot hold fails the placement before anything is
// touched, and the failure says so in its own words, not an error number's.
TEST_F(RecoveryTest, ANameTheJournalCannotHoldIsSaidAsSuch) {
  fs::create_directories(db_);
  const stockdb::StagedFile files[] = {{db_ + "/.new", "stockdat\tdta"}};
  stockdb::DirectoryPlace place(db_);
  const stockdb::ReplaceResult put = stockdb::ReplaceFiles(place, files, false);

  EXPECT_EQ(put.Failed, stockdb::ReplaceResult::Step::kWritingJournal);
  EXPECT_EQ(stockdb::DescribeReplacement(put).Failure,
            "cannot write the journal " + db_ + "/stockdb.jnl: a name the journal cannot hold; nothing was changed");
  EXPECT_TRUE(NamesIn(db_).empty());
}

TEST_F(RecoveryTest, AnInterruptedPlacementIsTurnedBackToTheOldFiles) {
  // Nothing placed yet, some, and all: a journal whose facts show every new
  // file in place is turned back too, as the run never said it succeeded.
  for (const size_t placed : {size_t{0}, size_t{1}, size_t{3}, stockdb::kFileCount}) {
    SCOPED_TRACE(std::to_string(placed) + " placed");
    fs::remove_all(db_);
    Interrupt(placed, true);
    const stockdb::SaidLines output = stockdb::RecoverBeforeReading(db_, "check");
    EXPECT_EQ(output.ExitCode, 0);
    EXPECT_EQ(output.OutText(), "");
    EXPECT_EQ(output.ErrText(), "stockdb check: " + db_ +
                                    ": an earlier stockdb run was interrupted putting new files in place; turned back "
                                    "by its journal " + db_ + "/stockdb.jnl: the old files are back\n");
    ExpectOld();
    // Made again, it finds nothing to do.
    EXPECT_EQ(stockdb::TurnBackInterrupted(db_).What, stockdb::Recovery::Outcome::kNoJournal);
  }
}

TEST_F(RecoveryTest, NewFilesWithoutOldOnesAreRemoved) {
  Interrupt(3, false);
  EXPECT_EQ(stockdb::TurnBackInterrupted(db_).What, stockdb::Recovery::Outcome::kTurnedBack);
  EXPECT_EQ(NamesIn(db_), std::vector<std::string>{});
}

TEST_F(RecoveryTest, AJournalThatCannotBeActedOnRefusesTheDatabase) {
  Interrupt(2, true);
  FaultyFileSystem readOnly;
  stockdb::SaidLines output;
  {
    // A directory mounted read-only.
    readOnly.ReadOnly(db_, EROFS);
    FaultyFileSystem::Installed installed(readOnly);
    output = stockdb::RecoverBeforeReading(db_, "export");
  }
  EXPECT_EQ(output.ExitCode, 1);
  const std::string said = output.ErrText();
  EXPECT_NE(said.find("stockdb export: " + db_ + ": an earlier stockdb run was interrupted"), std::string::npos)
      << said;
  EXPECT_NE(said.find("Read-only file system"), std::string::npos) << said;
  EXPECT_NE(said.find("is not read: make " + db_ + " writable"), std::string::npos) << said;
  EXPECT_NE(said.find("(stockdb check " + db_ + ") to get the old files back"), std::string::npos) << said;
  // The journal stays for the run that can.
  EXPECT_TRUE(fs::exists(db_ + "/stockdb.jnl"));
  EXPECT_EQ(stockdb::TurnBackInterrupted(db_).What, stockdb::Recovery::Outcome::kTurnedBack);
  ExpectOld();
}

TEST_F(RecoveryTest, AJournalTornInTheWritingIsDroppedOneNotOursRefused) {
  fs::create_directories(db_);
  for (const fs::directory_entry& e : fs::directory_iterator(old_)) fs::copy_file(e.path(), db_ + "/" + e.path().filename().string());
  const struct {
    const char* Name;
    std::string Text;
    stockdb::Recovery::Outcome What;
  } cases[] = {
      {"torn", "stockdb put-in-place journal 1\nreplace\t.a\tstockdat.dta\tstockdat.dta.bak\told\n",
       stockdb::Recovery::Outcome::kTorn},
      {"empty", "", stockdb::Recovery::Outcome::kTorn},
      {"not ours", "a list of things to do\nend\n", stockdb::Recovery::Outcome::kCannot},
      {"a path", "stockdb put-in-place journal 1\nreplace\t.a\t../stockdat.dta\tx.bak\told\nend\n",
       stockdb::Recovery::Outcome::kCannot},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    testing_support::WriteFile(db_ + "/STOCKDB.JNL", c.Text);
    const stockdb::SaidLines output = stockdb::RecoverBeforeReading(db_, "info");
    const bool read = output.ExitCode == 0;
    const std::string said = output.ErrText();
    EXPECT_EQ(read, c.What == stockdb::Recovery::Outcome::kTorn);
    EXPECT_EQ(fs::exists(db_ + "/STOCKDB.JNL"), c.What == stockdb::Recovery::Outcome::kCannot);
    if (c.What == stockdb::Recovery::Outcome::kTorn) {
      EXPECT_EQ(said, "");
      ExpectOld();
    } else {
      EXPECT_NE(said.find("is not read, as it may be part old, part new; if no stockdb run wrote it, move it away"),
                std::string::npos)
          << said;
      fs::remove(db_ + "/STOCKDB.JNL");
    }
  }
}

TEST_F(RecoveryTest, EveryCommandTurnsBackFirst) {
  Interrupt(2, true);
  ExpectCheckTurnsBackFirst(db_, db_ + "/stockdb.jnl");
  ExpectOld();
}

TEST_F(RecoveryTest, AWriteIntoADiskImageIsTurnedBackThroughMtools) {
  if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
  const std::string image = scratch_.File("disk.img");
  testing_support::MakeImage(testing_support::ImageKind::kFloppy, image, old_);
  const std::string place = image + "::";
  const stockdb::DatabasePlace located = stockdb::LocateDatabase(place);
  ASSERT_EQ(located.What, stockdb::DatabasePlace::Kind::kImage);
  const stockdb::ImageTarget target{place, located.Image, located.VolumeOffset};
  const auto tool = [&](const char* name, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"-i", image});
    const base::Status ran = stockdb::mtools::Run(name, arguments, 0);
    ASSERT_TRUE(ran.IsOk()) << base::Describe(ran);
  };
  // As the image writer leaves it when it stops after two files: each new
  // file in as NAME.NEW, the journal, and the first two old files renamed
  // to NAME.BAK, the new ones to their names.
  std::vector<JournalEntry> entries;
  for (stockdb::FileId id : stockdb::kAllFiles) {
    const std::string name = stockdb::DosFileName(id);
    const std::string stem = name.substr(0, name.find('.'));
    tool("mcopy", {fresh_ + "/" + std::string(stockdb::SpecOf(id).Name), "::/" + stem + ".NEW"});
    entries.push_back({stem + ".NEW", name, stem + ".BAK", true});
  }
  ASSERT_TRUE(stockdb::ImagePlace(target).WriteJournal(stockdb::kImageJournalName, entries).IsOk());
  for (size_t i = 0; i < 2; ++i) {
    tool("mren", {"::/" + entries[i].Target, "::/" + entries[i].Backup});
    tool("mren", {"::/" + entries[i].Temporary, "::/" + entries[i].Target});
  }

  ExpectCheckTurnsBackFirst(place, place + "STOCKDB.JNL");
  const stockdb::Database db = stockdb::OpenDatabase(place);
  for (const stockdb::StockFile& file : db.Files) {
    const std::span<const uint8_t> bytes = file.Bytes();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ReadFile(old_ + "/" + std::string(file.Spec->Name)))
        << file.Spec->Name;
  }
  std::string name;
  std::string text;
  stockdb::ImagePlace journal(target);
  EXPECT_TRUE(journal.ReadJournal(&name, &text).IsOk());
  EXPECT_EQ(name, "");
  for (const JournalEntry& e : entries) {
    bool there = true;
    EXPECT_TRUE(journal.Exists(e.Temporary, &there).IsOk());
    EXPECT_FALSE(there) << e.Temporary;
    EXPECT_TRUE(journal.Exists(e.Backup, &there).IsOk());
    EXPECT_FALSE(there) << e.Backup;
  }
}

}  // namespace
