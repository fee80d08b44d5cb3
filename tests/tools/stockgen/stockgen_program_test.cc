// The program as a user runs it: exit codes, messages and the files left.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::RunResult;
using testing_support::ScratchDir;

RunResult Stockgen(std::vector<std::string> args) {
  return testing_support::RunProgram(testing_support::programs::kStockgen, {.Args = std::move(args)});
}

TEST(StockgenProgramTest, WritesTheFourFilesAndSaysWhatItBuilt) {
  ScratchDir dir;
  // The parent `new` is not made here, so the run has to create both levels.
  const std::string db = dir.File("new/db");
  const RunResult run = Stockgen({"-n", "120", "--seed", "3", db});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  // The data file holds one record of 1246 bytes more than there are items: 120 items give 121
  // records, 150766 bytes.
  EXPECT_EQ(std::filesystem::file_size(db + "/stockdat.dta"), 121u * 1246);

  // One line, whose page counts are those of the files written.
  std::smatch m;
  // regex_match has to cover the whole of standard error, so a second line of output would fail
  // here. The matches in m point into run.Stderr, which must stay alive and unchanged while they
  // are read.
  ASSERT_TRUE(std::regex_match(
      run.Stderr, m,
      std::regex("stockgen: 120 items in (.*); codex.idx (\\d+) pages, depth 2; "
                 "descx.idx (\\d+) pages, depth 2; typex.idx (\\d+) pages, depth 2\n")))
      << run.Stderr;
  EXPECT_EQ(m[1].str(), db);
  // Each index file is one page longer than the count in the message, and each index has its own
  // page size. A reported 3 pages would mean 4 * 1013 = 4052 bytes for codex.idx.
  EXPECT_EQ(std::filesystem::file_size(db + "/codex.idx"), (std::stoul(m[2]) + 1) * 1013);
  EXPECT_EQ(std::filesystem::file_size(db + "/descx.idx"), (std::stoul(m[3]) + 1) * 2189);
  EXPECT_EQ(std::filesystem::file_size(db + "/typex.idx"), (std::stoul(m[4]) + 1) * 957);
}

struct FailureCase {
  std::vector<std::string> Args;  // the database directory follows
  int ExitCode;
  const char* Message;  // part of the first line on standard error
};

class StockgenFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(StockgenFailureTest, ExitsWithAMessage) {
  ScratchDir dir;
  // Copied because the parameter is const and the scratch directory's path is known only now.
  std::vector<std::string> args = GetParam().Args;
  args.push_back(dir.File("db"));
  const RunResult run = Stockgen(args);
  EXPECT_TRUE(run.Exited(GetParam().ExitCode)) << run.Describe();
  // Only the first line is searched, so text after it may change freely. Without a line break,
  // find gives npos and substr takes the whole output.
  EXPECT_NE(run.Stderr.substr(0, run.Stderr.find('\n')).find(GetParam().Message), std::string::npos)
      << run.Stderr;
  // The failure has to come before the directory is created.
  EXPECT_FALSE(std::filesystem::exists(dir.File("db")));
}

// Exit code 2 goes with a command line that is refused, 1 with a run that cannot be carried out.
// 185192 lies within the range the -n message gives, yet this run without --full still ends with
// 1.
INSTANTIATE_TEST_SUITE_P(
    Runs, StockgenFailureTest,
    testing::Values(FailureCase{{"--bogus"}, 2, "unknown option --bogus"},
                    FailureCase{{"-n", "185193"}, 2, "-n: \"185193\" is not a number from 0 to 185192"},
                    FailureCase{{"-n", "185192"}, 1, "at most"}));

TEST(StockgenProgramTest, ReplacesADatabaseOnlyWhenAskedTo) {
  ScratchDir dir;
  const std::string db = dir.File("db");
  ASSERT_TRUE(Stockgen({"-n", "5", db}).Exited(0));
  // Kept as bytes, so that the refused run below is shown to leave the contents alone and not just
  // the size.
  const auto before = ReadFileBytes(db + "/stockdat.dta");

  const RunResult refused = Stockgen({"-n", "7", db});
  EXPECT_TRUE(refused.Exited(1)) << refused.Describe();
  EXPECT_EQ(refused.Stderr, "stockgen: " + db + "/stockdat.dta exists; --force replaces the database in " + db + "\n");
  EXPECT_EQ(ReadFileBytes(db + "/stockdat.dta"), before);

  EXPECT_TRUE(Stockgen({"--force", "-n", "7", db}).Exited(0));
  // Seven items make 8 records, where the old database of five had 6, so the size alone shows that
  // the file was replaced.
  EXPECT_EQ(std::filesystem::file_size(db + "/stockdat.dta"), 8u * 1246);
}

// A database that cannot be written is said with the file and why, each
// whole line as stockgen has always said it; and without --force a file
// that cannot be looked for ends the run before anything is written.
TEST(StockgenProgramTest, SaysWhatCouldNotBeWritten) {
  ScratchDir dir;
  const std::string db = dir.File("db");
  // A complete database comes first; two of its index files are then swapped for things that
  // cannot be written.
  ASSERT_TRUE(Stockgen({"-n", "3", db}).Exited(0));
  std::filesystem::remove(db + "/codex.idx");
  std::filesystem::create_directory(db + "/codex.idx");
  std::filesystem::remove(db + "/typex.idx");
  // On Linux /dev/full can be opened but every write to it fails with "No space left on device",
  // which brings out the "cannot write" message instead of "cannot create".
  std::filesystem::create_symlink("/dev/full", db + "/typex.idx");
  // The link names itself, so looking up any path through it fails with "Too many levels of
  // symbolic links".
  std::filesystem::create_symlink("loop", dir.File("loop"));
  // A plain file standing where a directory is needed, both as the database directory itself and
  // as its parent.
  const std::string file = dir.File("file");
  testing_support::WriteFile(file, "");
  const struct {
    std::vector<std::string> Args;
    std::string Stderr;
  } cases[] = {
      {{"--force", db}, "stockgen: cannot create " + db + "/codex.idx: Is a directory\n"},
      {{"--force", "--full", db}, "stockgen: cannot create " + db + "/codex.idx: Is a directory\n"},
      {{file}, "stockgen: filesystem error: cannot create directories: File exists [" + file + "]\n"},
      {{file + "/db"}, "stockgen: filesystem error: cannot create directories: File exists [" + file + "/db]\n"},
      {{dir.File("loop/db")},
       "stockgen: cannot look at " + dir.File("loop/db") + "/stockdat.dta: Too many levels of symbolic links; "
       "nothing was written\n"},
  };
  for (const auto& c : cases) {
    const RunResult run = Stockgen(c.Args);
    EXPECT_TRUE(run.Exited(1)) << run.Describe();
    EXPECT_EQ(run.Stderr, c.Stderr);
  }
  // While the directory is in the way, the run ends at codex.idx and its message. It has to go
  // before the failure at typex.idx can show.
  std::filesystem::remove(db + "/codex.idx");
  const RunResult full = Stockgen({"--force", db});
  EXPECT_TRUE(full.Exited(1)) << full.Describe();
  EXPECT_EQ(full.Stderr, "stockgen: cannot write " + db + "/typex.idx: No space left on device\n");
}

TEST(StockgenProgramTest, SaysItsVersion) {
  const RunResult run = Stockgen({"--version"});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  // STOCK_VERSION has to be a string literal for the pieces to join. The version is expected on
  // standard output, unlike the messages checked above.
  EXPECT_EQ(run.Stdout, "stockgen " STOCK_VERSION "\n");
}

}  // namespace
