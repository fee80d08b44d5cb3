// stockdb as a user or a script meets it: the command line, what goes to
// standard output and error, and the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"

namespace {

using testing_support::RunOptions;
using testing_support::RunProgram;
using testing_support::RunResult;

using namespace testing_support::programs;

class StockdbProgramTest : public testing::Test {
 protected:
  void SetUp() override {
    RunResult made = RunProgram(kStockgen, {.Args = {"-n", "120", db_}});
    ASSERT_TRUE(made.Exited(0)) << made.Describe();
  }

  RunResult Run(std::vector<std::string> args) {
    return RunProgram(kStockdb, {.Args = std::move(args), .WorkingDirectory = scratch_.Path()});
  }

  testing_support::ScratchDir scratch_;
  const std::string db_ = scratch_.File("db");
};

TEST_F(StockdbProgramTest, HelpForTheCommandAndEachSubcommandTouchesNothing) {
  const auto before = std::distance(std::filesystem::directory_iterator(scratch_.Path()), {});
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"info", "--help"}, {"check", "--help"},
                                             {"rebuild", "--help"}, {"export", "-h"}}) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    const RunResult run = Run(args);
    EXPECT_TRUE(run.Exited(0)) << run.Describe();
    EXPECT_NE(run.Stdout.find("Usage: stockdb"), std::string::npos);
    EXPECT_EQ(run.Stderr, "");
  }
  const RunResult version = Run({"--version"});
  EXPECT_TRUE(version.Exited(0));
  EXPECT_EQ(version.Stdout.rfind("stockdb ", 0), 0u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}), before);
}

TEST_F(StockdbProgramTest, WrongCommandLinesExitTwoWithTheReason) {
  const struct {
    std::vector<std::string> Args;
    const char* Says;
  } cases[] = {
      {{}, "which command?"},
      {{"repair", "db"}, "unknown command repair"},
      {{"check"}, "which database?"},
      {{"check", "db", "other"}, "one directory only"},
      {{"check", "db", "--quick"}, "unknown option --quick"},
      {{"check", "missing-dir"}, "missing-dir does not exist"},
      {{"rebuild", "db", "--index", "price"}, "--index takes code, description, type or all"},
      {{"rebuild", "db", "--records"}, "--records needs a value"},
      {{"export", "db", "--order=price"}, "--order takes code, description, type or record"},
      {{"export", "db", "--format", "xml"}, "--format takes csv, json or sqlite"},
      {{"export", "db", "--format", "sqlite"}, "name it with --output"},
      {{"export", "db", "--output", ""}, "--output needs a file name (- for standard output)"},
      {{"export", "db", "-o", ""}, "--output needs a file name"},
      {{"export", "db", "--output="}, "--output needs a file name"},
      {{"export", "db", "--output", "out.csv", "-o", ""}, "--output needs a file name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Says);
    const RunResult run = Run(c.Args);
    EXPECT_TRUE(run.Exited(2)) << run.Describe();
    EXPECT_NE(run.Stderr.find(c.Says), std::string::npos) << run.Stderr;
    EXPECT_EQ(run.Stdout, "");
    // The reason in one line, then where the help is: the command's own
    // when there is a command.
    const bool known = !c.Args.empty() && c.Args[0] != "repair";
    EXPECT_EQ(run.Stderr.substr(run.Stderr.find('\n') + 1),
              "Try 'stockdb " + (known ? c.Args[0] + " " : std::string()) + "--help'\n")
        << run.Stderr;
  }
}

TEST_F(StockdbProgramTest, CheckOfASoundDatabaseEndsInItsCounts) {
  const RunResult run = Run({"check", "db"});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stderr,
            "stockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 errors, 0 warnings; "
            "descx.idx 0 errors, 0 warnings; typex.idx 0 errors, 0 warnings\n");
  EXPECT_EQ(run.Stdout, "");

  const RunResult json = Run({"check", "db", "--json"});
  EXPECT_TRUE(json.Exited(0)) << json.Describe();
  EXPECT_EQ(json.Stdout.rfind("{\"database\":\"db\",\"errors\":0,\"warnings\":0,", 0), 0u) << json.Stdout;
  EXPECT_NE(json.Stdout.find("\"findings\":[]"), std::string::npos);
}

TEST_F(StockdbProgramTest, CheckNamesEachFaultOnALineAndExitsOne) {
  // The type index's first page claims 57 items.
  std::string bytes = testing_support::ReadFile(db_ + "/typex.idx");
  bytes[957] = 57;
  testing_support::WriteFile(db_ + "/typex.idx", bytes);
  const RunResult run = Run({"check", "db"});
  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_NE(run.Stderr.find("typex.idx: page 1: error: 57 items, more than the 56 a page holds"), std::string::npos)
      << run.Stderr;
  // The counts, then the command that repairs the one damaged index.
  EXPECT_NE(run.Stderr.find("\nstockdb check: stockdat.dta 0 errors, 0 warnings; codex.idx 0 errors"),
            std::string::npos)
      << run.Stderr;
  const std::string last = run.Stderr.substr(run.Stderr.rfind('\n', run.Stderr.size() - 2) + 1);
  EXPECT_EQ(last, "stockdb check: to write the indexes with errors anew from the data file: stockdb rebuild db "
                  "--index type\n");

  const RunResult json = Run({"check", "db", "--json"});
  EXPECT_TRUE(json.Exited(1));
  EXPECT_NE(json.Stdout.find("{\"file\":\"typex.idx\",\"severity\":\"error\",\"kind\":\"item-count\",\"page\":1,"),
            std::string::npos)
      << json.Stdout;
}

TEST_F(StockdbProgramTest, InfoShowsHeadersAndTreeShape) {
  const RunResult run = Run({"info", "db"});
  EXPECT_TRUE(run.Exited(0)) << run.Describe();
  for (const char* line : {"db/stockdat.dta\n", "  used records    120\n", "db/descx.idx\n", "  key length      30\n",
                           "  entries         120\n", "  depth           2\n"}) {
    EXPECT_NE(run.Stdout.find(line), std::string::npos) << line << run.Stdout;
  }
  const RunResult json = Run({"info", "db", "--json"});
  EXPECT_TRUE(json.Exited(0));
  EXPECT_NE(json.Stdout.find("\"typex.idx\":{\"path\":\"db/typex.idx\",\"size\":"), std::string::npos) << json.Stdout;
  EXPECT_NE(json.Stdout.find("\"entries\":120"), std::string::npos);

  std::filesystem::remove(db_ + "/codex.idx");
  const RunResult missing = Run({"info", "db"});
  EXPECT_TRUE(missing.Exited(1));
  EXPECT_NE(missing.Stderr.find("codex.idx: error: cannot be opened: No such file or directory"), std::string::npos)
      << missing.Stderr;
}

}  // namespace
