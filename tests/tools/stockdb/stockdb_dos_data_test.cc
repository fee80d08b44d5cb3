// stockdb on a database as it comes from DOS: names in upper or mixed case,
// two names that clash, and a copy that may only be read. info, check and
// export read such a database as they read its lower-case, writable copy;
// rebuild keeps the names the disk has, and refuses what it may not write.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/disk_images.h"
#include "tests/support/programs.h"
#include "tests/support/restricted_run.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunProgramUnder;
using testing_support::RunResult;

using namespace testing_support::programs;
// Each test starts from a generated database of 120 records, whose check and export results SetUp
// keeps as the baseline. The tests then rename files, take away write access or pack the directory
// into a disk image, run stockdb again, and compare exit status, output and directory listing with
// that baseline or with fixed texts. The baseline therefore has to be taken before a test changes
// anything. All stockdb runs go through Run, so setting prefix_ is enough to change how the later
// ones are run. The name lists are parallel: index i means the same file in each.
const std::vector<std::string> kLowerNames{"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"};
const std::vector<std::string> kUpperNames{"STOCKDAT.DTA", "CODEX.IDX", "DESCX.IDX", "TYPEX.IDX"};

// A directory iterator gives entries in no set order, so they are sorted to compare with a fixed
// list. The sort is by byte value, upper case before lower: CODEX.IDX, Codex.idx, descx.idx.
// Expected lists have to be written in that order.
std::vector<std::string> NamesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class StockdbDosDataTest : public testing::Test {
 protected:
  void SetUp() override {
    // Run uses out_ as its working directory, so it must exist before the first stockdb run below.
    fs::create_directory(out_);
    const RunResult made = testing_support::RunProgram(kStockgen, {.Args = {"-n", "120", db_}});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
    // What the lower-case, writable database gives.
    check_ = Run({"check", db_});
    ASSERT_TRUE(check_.Exited(0)) << check_.Describe();
    export_ = Run({"export", db_, "--order", "description"});
    ASSERT_TRUE(export_.Exited(0)) << export_.Describe();
  }

  // A test may have taken write permission from db_, and without it an ordinary owner cannot
  // remove the files inside. gtest calls this before the fixture's members, scratch_ among them,
  // are destroyed.
  void TearDown() override { fs::permissions(db_, fs::perms::owner_all, fs::perm_options::add); }

  // prefix_ is read at each call. It is still empty during SetUp, so the baseline comes from a
  // plain run.
  RunResult Run(std::vector<std::string> args) {
    return RunProgramUnder(prefix_, kStockdb, {.Args = std::move(args), .WorkingDirectory = out_});
  }

  // Expects the files under their lower-case names, and `names` in the order of kLowerNames, data
  // file first. A second call needs the lower-case names put back before it.
  void Rename(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) fs::rename(db_ + "/" + kLowerNames[i], db_ + "/" + names[i]);
  }

  // check and export read the database at `location` as they read the
  // lower-case, writable directory.
  void ExpectCheckAndExportAsBefore(const std::string& location) {
    const RunResult check = Run({"check", location});
    EXPECT_TRUE(check.Exited(0)) << check.Describe();
    // Whole texts can be compared because check's counts use the lower-case names and leave out
    // the location, whatever the disk calls the files.
    EXPECT_EQ(check.Stderr, check_.Stderr);
    const RunResult exported = Run({"export", location, "--order", "description"});
    EXPECT_TRUE(exported.Exited(0)) << exported.Describe();
    // A plain comparison, since EXPECT_EQ would print both exports in full on a failure.
    EXPECT_TRUE(exported.Stdout == export_.Stdout) << "the export differs from the lower-case database's";
  }

  // info, check and export all read the database as they read it before.
  void ExpectReadAsBefore() {
    const RunResult info = Run({"info", db_});
    EXPECT_TRUE(info.Exited(0)) << info.Describe();
    ExpectCheckAndExportAsBefore(db_);
    // The output goes to out_ because db_ may be read-only and its listing is compared later.
    // --force is needed because a test can come here more than once, with stock.db left from the
    // pass before.
    const RunResult sqlite = Run({"export", db_, "--format", "sqlite", "--output", out_ + "/stock.db", "--force"});
    EXPECT_TRUE(sqlite.Exited(0)) << sqlite.Describe();
  }

  testing_support::ScratchDir scratch_;
  // Members are initialised in the order they are declared, so scratch_ has to stay above the two
  // paths made from it.
  const std::string db_ = scratch_.File("db");
  const std::string out_ = scratch_.File("out");
  std::vector<std::string> prefix_;  // how stockdb is run: as it is, as nobody, in a read-only mount
  RunResult check_;
  RunResult export_;
};

TEST_F(StockdbDosDataTest, NamesInAnyCaseAreReadAndRebuiltUnderTheirOwnNames) {
  for (const std::vector<std::string>& names :
       {kUpperNames, std::vector<std::string>{"StockDat.Dta", "Codex.IDX", "DESCX.idx", "typeX.idx"}}) {
    SCOPED_TRACE(names[0]);
    Rename(names);
    ExpectReadAsBefore();
    const RunResult info = Run({"info", db_});
    // info has to show the path with the disk's own spelling, not the lower-case name it was
    // looked up by.
    EXPECT_NE(info.Stdout.find(db_ + "/" + names[0]), std::string::npos) << info.Stdout;
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(NamesIn(db_), sorted) << "a file was created";
    // Back to lower case, for the next.
    for (size_t i = 0; i < names.size(); ++i) fs::rename(db_ + "/" + names[i], db_ + "/" + kLowerNames[i]);
  }
}

TEST_F(StockdbDosDataTest, RebuildWritesTheIndexesUnderTheNamesTheDiskHas) {
  Rename(kUpperNames);
  const RunResult rebuilt = Run({"rebuild", db_});
  ASSERT_TRUE(rebuilt.Exited(0)) << rebuilt.Describe();
  EXPECT_NE(rebuilt.Stdout.find(db_ + "/CODEX.IDX: rebuilt from 120 records"), std::string::npos) << rebuilt.Stdout;
  // Each index replaced stays beside the new one as .BAK, in the upper case of its name. The data
  // file has none, as rebuild only reads it.
  EXPECT_EQ(NamesIn(db_), (std::vector<std::string>{"CODEX.BAK", "CODEX.IDX", "DESCX.BAK", "DESCX.IDX",
                                                     "STOCKDAT.DTA", "TYPEX.BAK", "TYPEX.IDX"}));
  ExpectReadAsBefore();
}

TEST_F(StockdbDosDataTest, EveryCommandRefusesTwoNamesThatClashAndNamesBoth) {
  fs::rename(db_ + "/codex.idx", db_ + "/CODEX.IDX");
  // The copy has the same bytes, so the names alone are the reason to refuse.
  fs::copy_file(db_ + "/CODEX.IDX", db_ + "/Codex.idx");
  const std::string items = out_ + "/items.csv";
  // The import gets a real export as its input, so that the clash is what stops it and not a bad
  // file.
  testing_support::WriteFile(items, export_.Stdout);
  // An import, even told to replace, would leave both beside its new file.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"info", db_}, {"check", db_}, {"export", db_}, {"rebuild", db_},
           {"import", db_, "--from", items, "--force"}}) {
    SCOPED_TRACE(args[0]);
    const RunResult run = Run(args);
    // Status 1, not the 2 of a wrong command line: the arguments are in order and the database is
    // at fault.
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, "stockdb " + args[0] + ": " + db_ + "/CODEX.IDX and " + db_ +
                              "/Codex.idx both stand for codex.idx, their names differing only in case, so "
                              "neither is read: rename or remove the one that is not the database's\n");
  }
  EXPECT_EQ(NamesIn(db_), (std::vector<std::string>{"CODEX.IDX", "Codex.idx", "descx.idx", "stockdat.dta",
                                                     "typex.idx"}));
}

TEST_F(StockdbDosDataTest, AReadOnlyDatabaseIsReadAndNotRebuilt) {
  const std::string bytes = ReadFile(db_ + "/codex.idx");
  for (const char* how : {"permissions", "mount"}) {
    SCOPED_TRACE(how);
    std::string why;
    if (std::string(how) == "permissions") {
      // Root is not held back by permission bits, so this pass needs another user to mean
      // anything.
      const auto prefix = testing_support::AsUnprivilegedUser(&why);
      if (!prefix) {
        std::printf("skipped: %s\n", why.c_str());
        // Goes on to the next way instead of using GTEST_SKIP, which would leave the test and lose
        // the mount pass too.
        continue;
      }
      prefix_ = *prefix;
      testing_support::OpenToEveryone(scratch_.Path(), {db_, out_});
      for (const std::string& name : kLowerNames) {
        fs::permissions(db_ + "/" + name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      }
      // The directory keeps its execute bits, without which the files in it could not be opened.
      // With no write bit, no file can be created or renamed there.
      fs::permissions(db_, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    } else {
      // The permissions pass may have left db_ without its write bit. The owner gets it back so
      // that the mount, not the directory's mode, is what refuses.
      fs::permissions(db_, fs::perms::owner_all, fs::perm_options::add);
      const auto prefix = testing_support::WithReadOnlyMount(db_, &why);
      if (!prefix) {
        std::printf("skipped: %s\n", why.c_str());
        continue;
      }
      prefix_ = *prefix;
    }
    ExpectReadAsBefore();
    const RunResult rebuilt = Run({"rebuild", db_});
    EXPECT_TRUE(rebuilt.Exited(1)) << rebuilt.Describe();
    EXPECT_EQ(rebuilt.Stdout, "");
    EXPECT_EQ(std::count(rebuilt.Stderr.begin(), rebuilt.Stderr.end(), '\n'), 1) << rebuilt.Stderr;
    // rfind with position 0 matches only at the start, so this asks whether the message begins
    // with the command and the path.
    EXPECT_EQ(rebuilt.Stderr.rfind("stockdb rebuild: " + db_, 0), 0u) << rebuilt.Stderr;
    EXPECT_NE(rebuilt.Stderr.find("cannot be written"), std::string::npos) << rebuilt.Stderr;
    EXPECT_NE(rebuilt.Stderr.find("rebuild the copy; nothing was changed"), std::string::npos) << rebuilt.Stderr;
    EXPECT_EQ(NamesIn(db_), (std::vector<std::string>{"codex.idx", "descx.idx", "stockdat.dta", "typex.idx"}));
    EXPECT_TRUE(ReadFile(db_ + "/codex.idx") == bytes);
  }
}

TEST_F(StockdbDosDataTest, DiskImagesAreReadAsTheDirectory) {
  if (std::string why; !testing_support::DiskImageToolsAvailable(&why)) GTEST_SKIP() << why;
  const std::string image = scratch_.File("disk.img");
  // Suffix is appended to the image's path to form the location. The directory is made as STOCK
  // and asked for as Stock, so its case must not matter either. The lambdas capture nothing and so
  // convert to the one function pointer type.
  const struct {
    const char* Name;
    void (*Make)(const std::string& image, const std::string& database);
    const char* Suffix;
  } kinds[] = {
      {"floppy", [](const std::string& i, const std::string& d) { testing_support::MakeFloppyImage(i, d); }, ""},
      {"partitioned",
       [](const std::string& i, const std::string& d) { testing_support::MakePartitionedImage(i, d, "STOCK"); },
       "::Stock"},
      {"fat32", [](const std::string& i, const std::string& d) { testing_support::MakeFat32Image(i, d); }, ""},
      {"logical drive",
       [](const std::string& i, const std::string& d) { testing_support::MakeExtendedImage(i, d, "STOCK"); },
       "@6::Stock"},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.Name);
    kind.Make(image, db_);
    // Comparing bytes would miss a write that puts back the same contents, but such a write would
    // still move the modification time.
    testing_support::SetOldModificationTime(image);
    const std::string bytes = ReadFile(image);
    const std::string location = image + kind.Suffix;

    ExpectCheckAndExportAsBefore(location);
    const RunResult info = Run({"info", location});
    EXPECT_TRUE(info.Exited(0)) << info.Describe();
    // With no suffix the file follows "::", as in disk.img::stockdat.dta. With a directory it
    // follows a slash, as in disk.img::Stock/stockdat.dta.
    EXPECT_NE(info.Stdout.find(location + (kind.Suffix[0] == '\0' ? "::" : "/") + "stockdat.dta"), std::string::npos)
        << info.Stdout;
    // Reading never writes (rebuild's and import's writes into an image are
    // image_write_test's).
    EXPECT_TRUE(ReadFile(image) == bytes) << "the image changed";
    EXPECT_TRUE(testing_support::HasOldModificationTime(image)) << "the image was written";
  }
  // An image that is no FAT volume is said to be so.
  testing_support::WriteFile(image, std::string(4096, 'x'));
  const RunResult noFat = Run({"check", image});
  EXPECT_TRUE(noFat.Exited(1)) << noFat.Describe();
  EXPECT_EQ(noFat.Stderr, "stockdb check: " + image +
                              " is no FAT disk image that can be read: it holds neither a FAT boot sector nor a "
                              "partition table\n");
}

}  // namespace
