// The program as a user runs it: exit codes, messages and the files left.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

struct Outcome {
  int exit_code = -1;
  std::string err;
};

Outcome Stockgen(const ScratchDir& dir, const std::string& args) {
  const std::string err = dir.File("stderr");
  const std::string command =
      std::string(STOCK_BIN_DIR) + "/stockgen " + args + " >" + dir.File("stdout") + " 2>" + err;
  const int status = std::system(command.c_str());
  const auto bytes = ReadFileBytes(err);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(bytes.begin(), bytes.end())};
}

TEST(StockgenProgramTest, WritesTheFourFilesAndSaysWhatItBuilt) {
  ScratchDir dir;
  const std::string db = dir.File("new/db");
  const Outcome run = Stockgen(dir, "-n 120 --seed 3 " + db);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(std::filesystem::file_size(db + "/stockdat.dta"), 121u * 1246);

  // One line, whose page counts are those of the files written.
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      run.err, m,
      std::regex("stockgen: 120 items in (.*); codex.idx (\\d+) pages, depth 2; "
                 "descx.idx (\\d+) pages, depth 2; typex.idx (\\d+) pages, depth 2\n")))
      << run.err;
  EXPECT_EQ(m[1].str(), db);
  EXPECT_EQ(std::filesystem::file_size(db + "/codex.idx"), (std::stoul(m[2]) + 1) * 1013);
  EXPECT_EQ(std::filesystem::file_size(db + "/descx.idx"), (std::stoul(m[3]) + 1) * 2189);
  EXPECT_EQ(std::filesystem::file_size(db + "/typex.idx"), (std::stoul(m[4]) + 1) * 957);
}

struct FailureCase {
  const char* args;
  int exit_code;
  const char* message;  // part of the first line on standard error
};

class StockgenFailureTest : public testing::TestWithParam<FailureCase> {};

TEST_P(StockgenFailureTest, ExitsWithAMessage) {
  ScratchDir dir;
  const Outcome run = Stockgen(dir, std::string(GetParam().args) + " " + dir.File("db"));
  EXPECT_EQ(run.exit_code, GetParam().exit_code);
  EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(GetParam().message), std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("db")));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, StockgenFailureTest,
    testing::Values(FailureCase{"--bogus", 2, "unknown option --bogus"},
                    FailureCase{"-n 185193", 2, "-n: \"185193\" is not a number from 0 to 185192"},
                    FailureCase{"-n 185192", 1, "at most"}));

TEST(StockgenProgramTest, ReplacesADatabaseOnlyWhenAskedTo) {
  ScratchDir dir;
  const std::string db = dir.File("db");
  ASSERT_EQ(Stockgen(dir, "-n 5 " + db).exit_code, 0);
  const auto before = ReadFileBytes(db + "/stockdat.dta");

  const Outcome refused = Stockgen(dir, "-n 7 " + db);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "stockgen: " + db + "/stockdat.dta exists; --force replaces the database in " + db + "\n");
  EXPECT_EQ(ReadFileBytes(db + "/stockdat.dta"), before);

  EXPECT_EQ(Stockgen(dir, "--force -n 7 " + db).exit_code, 0);
  EXPECT_EQ(std::filesystem::file_size(db + "/stockdat.dta"), 8u * 1246);
}

TEST(StockgenProgramTest, SaysItsVersion) {
  ScratchDir dir;
  EXPECT_EQ(Stockgen(dir, "--version").exit_code, 0);
  const auto out = ReadFileBytes(dir.File("stdout"));
  EXPECT_EQ(std::string(out.begin(), out.end()), "stockgen " STOCK_VERSION "\n");
}

}  // namespace
