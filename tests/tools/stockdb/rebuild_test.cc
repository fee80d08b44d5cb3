// stockdb rebuild as a user meets it: a damaged index stops the reports, the
// rebuild brings back exactly the listings they printed before, and no
// refusal or failure on the way costs the user the index they had.
//
// The indexes are read back through the independent reader
// (tests/tools/index_reader.h), never through stockdb's own walk, so a
// fault shared by the writer and the checker cannot hide itself.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/faults/stock_database.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/named_case.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tests/tools/index_reader.h"
#include "tests/tools/stockgen/index_check.h"
#include "tools/fixture/index_tree.h"
#include "tools/stockdb/writing/leftovers.h"
#include "tools/stockdb/commands/rebuild.h"

namespace stockdb {
namespace {

namespace fs = std::filesystem;
using testing_support::FaultyFileSystem;
using testing_support::PrintTo;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::WriteFile;

// The name an old index is kept under: its stem with .bak, an 8.3 name the
// DOS machine still reads ("codex.idx" -> "codex.bak").
std::string BackupOf(std::string_view name) { return std::string(name.substr(0, name.find('.'))) + ".bak"; }

using namespace testing_support::programs;
// Any fixed moment: the reports print the date, and two runs must agree.
constexpr char kNow[] = "1988-11-28 14:03:09";

struct IndexFile {
  const char* Name;
  int KeyLength;
  const char* Option;  // as --index names it
  char ReportKey;      // the key that makes quendix list by it
};

const IndexFile kCode{"codex.idx", 9, "code", 'C'};
const IndexFile kDescription{"descx.idx", 30, "description", 'D'};
const IndexFile kType{"typex.idx", 8, "type", 'T'};
const IndexFile kIndexes[] = {kCode, kDescription, kType};

size_t PageLength(const IndexFile& index) { return 56 * static_cast<size_t>(index.KeyLength) + 509; }

// --- files

// Every entry of a directory: a regular file by its bytes, anything else by
// a marker. Comparing two of these says "nothing changed, nothing added".
using Contents = std::map<std::string, std::string>;

Contents ReadDirectory(const std::string& dir) {
  Contents contents;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    contents[name] = e.is_regular_file() ? ReadFile(e.path().string()) : "<not a regular file>";
  }
  return contents;
}

// Names only, for a failure message that does not print megabytes.
std::string Names(const Contents& contents) {
  std::string names;
  for (const auto& [name, bytes] : contents) names += (names.empty() ? "" : " ") + name;
  return names;
}

// `after` holds exactly the files of `before`, each with the same bytes,
// except the names in `changed`, which must be there but may differ.
testing::AssertionResult SameFiles(const Contents& before, const Contents& after,
                                   const std::vector<std::string>& changed = {}) {
  for (const auto& [name, bytes] : before) {
    const auto found = after.find(name);
    if (found == after.end()) return testing::AssertionFailure() << name << " is gone; now: " << Names(after);
    if (std::find(changed.begin(), changed.end(), name) != changed.end()) continue;
    if (found->second != bytes) return testing::AssertionFailure() << name << " changed";
  }
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) return testing::AssertionFailure() << name << " is new; now: " << Names(after);
  }
  return testing::AssertionSuccess();
}

void PutInt32(std::string& bytes, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
}

fixture_test::IndexBytes ReadIndex(const std::string& path, const IndexFile& index) {
  const std::string bytes = ReadFile(path);
  return fixture_test::IndexBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()), index.KeyLength);
}

std::vector<fixture_test::KeyedRecord> Entries(const std::string& path, const IndexFile& index) {
  return fixture_test::WalkInOrder(ReadIndex(path, index)).Entries;
}

// --- damage

enum class Fault {
  kItemCount,        // the root claims 57 items
  kChildPastEnd,     // the root's first child lies past the end of the file
  kChildOutOfRange,  // the root's first child is no page number at all
  kCycle,            // the root is its own first child
  kKeyLength,        // a leaf's first key length byte is one above k
};

struct Damaged {
  int32_t ReportedPage;  // what RECSTOR.ERR gives as the record
  int32_t FaultyPage;    // the page check names
};

// Damages one page of a tree at least two levels deep.
Damaged Damage(const std::string& dir, const IndexFile& index, Fault fault) {
  const std::string path = dir + "/" + index.Name;
  std::string bytes = ReadFile(path);
  const size_t length = PageLength(index);
  const fixture_test::IndexBytes tree(std::vector<uint8_t>(bytes.begin(), bytes.end()), index.KeyLength);
  const int32_t root = tree.RootPage();
  const int32_t leaf = tree.Page(root).FirstChild;
  const auto pages = static_cast<int32_t>(bytes.size() / length - 1);
  EXPECT_NE(leaf, 0) << index.Name << ": the database must be two levels deep";
  const size_t rootAt = static_cast<size_t>(root) * length;
  Damaged damaged{root, root};
  switch (fault) {
    case Fault::kItemCount:
      bytes[rootAt] = 57;
      break;
    case Fault::kChildPastEnd:
      PutInt32(bytes, rootAt + 1, pages + 1);
      damaged.ReportedPage = pages + 1;
      break;
    case Fault::kChildOutOfRange:
      PutInt32(bytes, rootAt + 1, 40000);
      damaged.ReportedPage = 40000;
      break;
    case Fault::kCycle:
      PutInt32(bytes, rootAt + 1, root);
      break;
    case Fault::kKeyLength:
      bytes[static_cast<size_t>(leaf) * length + 5 + 8] = static_cast<char>(index.KeyLength + 1);
      damaged = {leaf, leaf};
      break;
  }
  WriteFile(path, bytes);
  return damaged;
}

// Appends free records to the data file, record count+1, count+2, ...,
// each naming `next[i]` as the next free one, and sets the header's chain.
void AppendFreeRecords(const std::string& dir, int itemCount, const std::vector<int32_t>& next, int32_t freeHead,
                       int32_t freeCount) {
  const std::string path = dir + "/" + faults::kData.Name;
  std::string bytes = ReadFile(path);
  ASSERT_EQ(bytes.size(), (static_cast<size_t>(itemCount) + 1) * faults::StockRecordLength);
  for (const int32_t n : next) {
    std::string record(faults::StockRecordLength, '\0');
    PutInt32(record, 0, n);
    bytes += record;
  }
  PutInt32(bytes, 0, freeHead);
  PutInt32(bytes, 4, freeCount);
  WriteFile(path, bytes);
}

// --- running the programs

RunResult Stockdb(std::vector<std::string> args) {
  RunOptions options;
  options.Args = std::move(args);
  return testing_support::RunProgram(kStockdb, options);
}

struct Captured {
  int Status = -1;
  std::string Out;
  std::string Err;
};

Captured RebuildInProcess(const std::string& dir, const RebuildOptions& options) {
  const stockdb::SaidLines said = RunRebuild(dir, options);
  Captured captured;
  captured.Status = said.ExitCode;
  captured.Out = said.OutText();
  captured.Err = said.ErrText();
  return captured;
}

// Some line of check's error output is an error at `page` of `file`.
testing::AssertionResult NamesErrorAt(const std::string& stderrText, const std::string& file, int32_t page) {
  const std::regex line("(^|\n)" + std::regex_replace(file, std::regex("\\."), "\\.") + ": page " +
                        std::to_string(page) + "(, item [0-9]+)?: error: ");
  if (std::regex_search(stderrText, line)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no error at " << file << " page " << page << " in:\n" << stderrText;
}

struct ReportProgram {
  const char* Name;
  std::string Path;
  std::string Keys;
};

std::vector<ReportProgram> AllReports() {
  return {{"quendix T", kQuendix, "T"},
          {"quendix C", kQuendix, "C"},
          {"quendix D", kQuendix, "D"},
          {"physical", kPhysical, "\n"}};
}

// The reports that walk `index`: quendix by its key, and physical for types.
std::vector<ReportProgram> ReportsWalking(const IndexFile& index) {
  std::vector<ReportProgram> reports;
  for (const ReportProgram& r : AllReports()) {
    const bool byThisKey = r.Keys == std::string(1, index.ReportKey);
    const bool physicalByType = r.Path == kPhysical && index.ReportKey == 'T';
    if (byThisKey || physicalByType) reports.push_back(r);
  }
  return reports;
}

struct ErrorReport {
  int Code = -1;
  std::string File;
  std::optional<int64_t> Record;
};

ErrorReport ReadErrorReport(const std::string& path) {
  const std::string text = ReadFile(path);
  ErrorReport report;
  std::smatch m;
  if (std::regex_search(text, m, std::regex("Error (\\d+):"))) report.Code = std::stoi(m[1]);
  if (std::regex_search(text, m, std::regex("File: ([^\r\n]*)"))) report.File = m[1];
  if (std::regex_search(text, m, std::regex("Record: (-?\\d+)"))) report.Record = std::stoll(m[1]);
  return report;
}

class RebuildFixture : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(db_);
    fs::create_directory(work_);
    fs::create_directory(capture_);
  }

  testing_support::ReportRun RunReportProgram(const ReportProgram& report) {
    RunOptions options;
    options.Args = {"C"};
    options.Input = report.Keys;
    options.WorkingDirectory = work_;
    options.Env = {{"STOCK_DRIVE_C", db_}};
    if (testing_support::FakeTimeAvailable()) options.FakeTime = kNow;
    return testing_support::RunReport(report.Path, options, capture_);
  }

  // `stockdb rebuild` of the database with `options` after it.
  RunResult Rebuild(const std::vector<std::string>& options) const {
    std::vector<std::string> args = {"rebuild", db_};
    args.insert(args.end(), options.begin(), options.end());
    return Stockdb(args);
  }

  testing_support::ScratchDir scratch_;
  const std::string db_ = scratch_.File("db");
  const std::string work_ = scratch_.File("work");
  const std::string capture_ = scratch_.File("capture");
};

// --- 1. the user's route: damage, reports stop, check, rebuild, reports as before

struct RouteCase {
  const char* Name;
  IndexFile Index;
  Fault What;
  int Code;
};

class RebuildRouteTest : public RebuildFixture, public testing::WithParamInterface<RouteCase> {};

TEST_P(RebuildRouteTest, RepairsTheIndexSoTheReportsPrintAsBefore) {
  const RouteCase& c = GetParam();
  // Items of one type share a key, which the rebuild must keep in record
  // order as stockgen's insertions did, or the reports would reorder them.
  faults::GenerateDatabase(db_, 300);
  std::map<std::string, std::string> printed;
  for (const ReportProgram& report : AllReports()) {
    const testing_support::ReportRun run = RunReportProgram(report);
    ASSERT_TRUE(run.Process.Exited(0)) << report.Name << ": " << run.Process.Describe();
    ASSERT_FALSE(run.Printer.empty()) << report.Name;
    printed[report.Name] = run.Printer;
  }

  const Damaged damaged = Damage(db_, c.Index, c.What);
  const std::string errorFile = db_ + "/RECSTOR.ERR";
  for (const ReportProgram& report : ReportsWalking(c.Index)) {
    SCOPED_TRACE(report.Name);
    const testing_support::ReportRun run = RunReportProgram(report);
    EXPECT_TRUE(run.Process.Exited(1)) << run.Process.Describe();
    const ErrorReport error = ReadErrorReport(errorFile);
    EXPECT_EQ(error.Code, c.Code);
    EXPECT_EQ(error.File, c.Index.Name);
    EXPECT_EQ(error.Record, damaged.ReportedPage);
    fs::remove(errorFile);
  }

  const RunResult found = Stockdb({"check", db_});
  EXPECT_TRUE(found.Exited(1)) << found.Describe();
  EXPECT_TRUE(NamesErrorAt(found.Stderr, c.Index.Name, damaged.FaultyPage));

  const Contents before = ReadDirectory(db_);
  const RunResult rebuilt = Rebuild({});
  ASSERT_TRUE(rebuilt.Exited(0)) << rebuilt.Describe();

  const Contents after = ReadDirectory(db_);
  Contents expected = before;
  for (const IndexFile& index : kIndexes) expected[BackupOf(index.Name)] = before.at(index.Name);
  EXPECT_TRUE(SameFiles(expected, after, {"codex.idx", "descx.idx", "typex.idx"}));
  // The damaged index is among them: what the user had is kept.
  EXPECT_TRUE(after.at(BackupOf(c.Index.Name)) == before.at(c.Index.Name));

  const RunResult clean = Stockdb({"check", db_});
  EXPECT_TRUE(clean.Exited(0)) << clean.Describe();
  for (const ReportProgram& report : AllReports()) {
    const testing_support::ReportRun run = RunReportProgram(report);
    EXPECT_TRUE(run.Process.Exited(0)) << report.Name << ": " << run.Process.Describe();
    EXPECT_TRUE(run.Printer == printed[report.Name]) << report.Name << " prints otherwise after the rebuild";
  }
  EXPECT_FALSE(testing_support::FileExists(errorFile));
}

INSTANTIATE_TEST_SUITE_P(Damage, RebuildRouteTest,
                         testing::Values(RouteCase{"TypeItemCount", kType, Fault::kItemCount, 1006},
                                         RouteCase{"CodeCycle", kCode, Fault::kCycle, 1007},
                                         RouteCase{"TypeChildOutOfRange", kType, Fault::kChildOutOfRange, 1008},
                                         RouteCase{"CodeChildPastEnd", kCode, Fault::kChildPastEnd, 1009},
                                         RouteCase{"DescriptionKeyLength", kDescription, Fault::kKeyLength, 1010}),
                         testing_support::CaseName());

// --- 2. what the rebuild refuses, and what it accepts when told

constexpr int kItems = 60;  // two levels in every index

enum class Setup {
  kBackupOfType,           // typex.bak from an earlier rebuild
  kBackupOfCode,           // codex.bak from an earlier rebuild
  kAllDamaged,             // every index's root claims 57 items
  kAllDamagedFreeRecord,   // the same, and one free record after the items
  kFreeChainLoops,         // two appended records naming each other
  kFreeChainLeavesFile,    // an appended record naming one past the end
  kFreeCountWrong,         // one free record, FreeCount 3
  kIndexesDisagree,        // codex.idx leaves out the last item
};

void Prepare(const std::string& dir, Setup setup) {
  faults::GenerateDatabase(dir, kItems);
  const int32_t first = kItems + 1;
  switch (setup) {
    case Setup::kBackupOfType:
      WriteFile(dir + "/typex.bak", "an earlier backup\n");
      break;
    case Setup::kBackupOfCode:
      WriteFile(dir + "/codex.bak", "an earlier backup\n");
      break;
    case Setup::kAllDamagedFreeRecord:
      AppendFreeRecords(dir, kItems, {-1}, first, 1);
      [[fallthrough]];
    case Setup::kAllDamaged:
      for (const IndexFile& index : kIndexes) Damage(dir, index, Fault::kItemCount);
      break;
    case Setup::kFreeChainLoops:
      AppendFreeRecords(dir, kItems, {first + 1, first}, first, 2);
      break;
    case Setup::kFreeChainLeavesFile:
      AppendFreeRecords(dir, kItems, {first + 50}, first, 2);
      break;
    case Setup::kFreeCountWrong:
      AppendFreeRecords(dir, kItems, {-1}, first, 3);
      break;
    case Setup::kIndexesDisagree: {
      const std::string path = dir + "/" + kCode.Name;
      std::vector<fixture::Entry> entries;
      for (const auto& [key, record] : Entries(path, kCode)) {
        if (record != kItems) entries.push_back({key, record});
      }
      fixture::WriteIndexTree(path, kCode.KeyLength, entries);
      break;
    }
  }
}

struct RefusalCase {
  const char* Name;
  Setup Before;
  std::vector<std::string> Options;
  const char* Says;  // in the refusal
};

// Rebuilds a database prepared as a case says, keeping its files as they
// were before.
class PreparedRebuildFixture : public RebuildFixture {
 protected:
  RunResult RebuildPrepared(stockdb::Setup setup, const std::vector<std::string>& options, Contents* before) {
    Prepare(db_, setup);
    *before = ReadDirectory(db_);
    return Rebuild(options);
  }
};

class RebuildRefusalTest : public PreparedRebuildFixture, public testing::WithParamInterface<RefusalCase> {};

TEST_P(RebuildRefusalTest, RefusesAndChangesNothing) {
  const RefusalCase& c = GetParam();
  Contents before;
  const RunResult run = RebuildPrepared(c.Before, c.Options, &before);

  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_NE(run.Stderr.find(c.Says), std::string::npos) << run.Stderr;
  EXPECT_TRUE(SameFiles(before, ReadDirectory(db_)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildRefusalTest,
    testing::Values(
        RefusalCase{"BackupExists", Setup::kBackupOfType, {}, "typex.bak exists"},
        RefusalCase{"BackupOfTheChosenIndex", Setup::kBackupOfType, {"--index", "type"}, "typex.bak exists"},
        // Found before anything is written, so codex.idx is not replaced first.
        RefusalCase{"BackupOfTheLastIndex", Setup::kBackupOfType, {"--index", "all"}, "typex.bak exists"},
        RefusalCase{"NoIntactIndex", Setup::kAllDamaged, {}, "no index is intact"},
        RefusalCase{"FreeChainLoops", Setup::kFreeChainLoops, {"--records", "free-chain"}, "free chain"},
        RefusalCase{"FreeChainLeavesTheFile", Setup::kFreeChainLeavesFile, {"--records", "free-chain"}, "free chain"},
        RefusalCase{"FreeCountDisagrees", Setup::kFreeCountWrong, {"--records", "free-chain"}, "free chain"},
        RefusalCase{"IntactIndexesDisagree", Setup::kIndexesDisagree, {}, "do not name the same records"}),
    testing_support::CaseName());

struct AcceptCase {
  const char* Name;
  Setup Before;
  std::vector<std::string> Options;
  std::vector<IndexFile> Rebuilt;
  int NamedRecords;  // records 1..NamedRecords, each once, in every rebuilt index
};

class RebuildAcceptTest : public PreparedRebuildFixture, public testing::WithParamInterface<AcceptCase> {};

TEST_P(RebuildAcceptTest, RebuildsTheChosenIndexesFromTheChosenRecords) {
  const AcceptCase& c = GetParam();
  Contents before;
  const RunResult run = RebuildPrepared(c.Before, c.Options, &before);

  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  const Contents after = ReadDirectory(db_);
  Contents expected = before;
  std::vector<std::string> replaced;
  for (const IndexFile& index : c.Rebuilt) {
    expected[BackupOf(index.Name)] = before.at(index.Name);
    replaced.push_back(index.Name);
  }
  EXPECT_TRUE(SameFiles(expected, after, replaced));
  for (const IndexFile& index : c.Rebuilt) {
    SCOPED_TRACE(index.Name);
    const stockgen_test::IndexFile read = stockgen_test::ReadIndexFile(db_ + "/" + index.Name, index.KeyLength);
    EXPECT_TRUE(stockgen_test::InKeyOrder(read.Walk));
    EXPECT_TRUE(stockgen_test::EachRecordOnce(read.Walk, c.NamedRecords));
  }
  const RunResult clean = Stockdb({"check", db_});
  EXPECT_TRUE(clean.Exited(0)) << clean.Describe();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildAcceptTest,
    testing::Values(
        AcceptCase{"ForceReplacesTheBackup", Setup::kBackupOfType, {"--force"}, {kCode, kDescription, kType}, kItems},
        AcceptCase{"BackupOfAnotherIndexIsNoHindrance", Setup::kBackupOfCode, {"--index", "type"}, {kType}, kItems},
        AcceptCase{"NoIntactIndexAllRecords", Setup::kAllDamaged, {"--records", "all"}, {kCode, kDescription, kType},
                   kItems},
        AcceptCase{"NoIntactIndexFreeChain", Setup::kAllDamaged, {"--records", "free-chain"},
                   {kCode, kDescription, kType}, kItems},
        // The free record is no item: left out, or the reports would print it.
        AcceptCase{"FreeRecordLeftOut", Setup::kAllDamagedFreeRecord, {"--records", "free-chain"},
                   {kCode, kDescription, kType}, kItems},
        AcceptCase{"IntactIndexesDisagreeFreeChain", Setup::kIndexesDisagree, {"--records", "free-chain"},
                   {kCode, kDescription, kType}, kItems}),
    testing_support::CaseName());

// A database off a DOS disk keeps its names in upper case, and the backup
// follows the name it keeps; a place written with a trailing separator is
// said with one separator before each name.
TEST_F(RebuildFixture, SaysEachPathWithOneSeparatorAndKeepsTheNamesCase) {
  faults::GenerateDatabase(db_, kItems);
  for (const char* name : {"stockdat.dta", "codex.idx", "descx.idx", "typex.idx"}) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    fs::rename(db_ + "/" + name, db_ + "/" + upper);
  }
  const RunResult run = Stockdb({"rebuild", db_ + "/", "--index", "code"});
  ASSERT_TRUE(run.Exited(0)) << run.Describe();
  EXPECT_EQ(run.Stdout.rfind(db_ + "/CODEX.IDX: rebuilt from 60 records: ", 0), 0u) << run.Stdout;
  EXPECT_NE(run.Stdout.find("\nstockdb rebuild: the old " + db_ + "/CODEX.IDX is kept as " + db_ + "/CODEX.BAK\n"),
            std::string::npos)
      << run.Stdout;
  EXPECT_EQ((run.Stdout + run.Stderr).find("//"), std::string::npos) << run.Describe();
  EXPECT_TRUE(fs::exists(db_ + "/CODEX.BAK"));
}

// --- 3. failures on the way leave the old index as it was

struct FailureCase {
  const char* Name;
  std::vector<std::string> Options;
  const char* FirstFile;  // the index the rebuild meets first, which the message names
};

const FailureCase kFailureCases[] = {
    {"All", {}, "codex.idx"},
    {"TypeOnly", {"--index", "type"}, "typex.idx"},
};

class RebuildDiskFullTest : public RebuildFixture, public testing::WithParamInterface<FailureCase> {};

TEST_P(RebuildDiskFullTest, RemovesTheUnfinishedIndexAndKeepsTheOld) {
  const FailureCase& c = GetParam();
  faults::GenerateDatabase(db_, kItems);
  Damage(db_, kType, Fault::kItemCount);
  const Contents before = ReadDirectory(db_);
  // 512 bytes: less than one page of any index, so the first write past the
  // header record fails. SIGXFSZ ignored turns the limit into EFBIG.
  RunOptions options;
  options.Args = {"-c", "trap '' XFSZ; ulimit -f 1; exec \"$0\" rebuild \"$@\"", kStockdb, db_};
  options.Args.insert(options.Args.end(), c.Options.begin(), c.Options.end());

  const RunResult run = testing_support::RunProgram("/bin/sh", options);

  EXPECT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_NE(run.Stderr.find(c.FirstFile), std::string::npos) << run.Stderr;
  EXPECT_NE(run.Stderr.find(std::strerror(EFBIG)), std::string::npos) << run.Stderr;
  EXPECT_TRUE(SameFiles(before, ReadDirectory(db_)));
}

INSTANTIATE_TEST_SUITE_P(Indexes, RebuildDiskFullTest, testing::ValuesIn(kFailureCases), testing_support::CaseName());

// A directory that may not be written, injected as the file system
// refuses it (a read-only mount: EROFS; one this user may not write:
// EACCES), so that it binds the superuser as well. The one real read-only
// mount is stockdb_dos_data_test's.
class RebuildReadOnlyDirectoryTest : public RebuildFixture, public testing::WithParamInterface<FailureCase> {};

TEST_P(RebuildReadOnlyDirectoryTest, CreatesNothingAndKeepsTheOld) {
  const FailureCase& c = GetParam();
  faults::GenerateDatabase(db_, kItems);
  Damage(db_, kType, Fault::kItemCount);
  RebuildOptions options;
  if (c.Options.size() == 2) {
    const std::optional<IndexId> named = stockdb::IndexByName(c.Options[1]);
    ASSERT_TRUE(named.has_value());
    for (IndexId i : kAllIndexes) options.Indexes[i] = i == *named;
  }
  const Contents before = ReadDirectory(db_);

  for (const int error : {EACCES, EROFS}) {
    SCOPED_TRACE(std::strerror(error));
    FaultyFileSystem readOnly;
    readOnly.ReadOnly(db_, error);
    Captured run;
    {
      FaultyFileSystem::Installed installed(readOnly);
      run = RebuildInProcess(db_, options);
    }

    // Refused before anything is written, in one line naming the directory.
    EXPECT_EQ(run.Status, 1) << run.Err;
    EXPECT_EQ(run.Err.rfind("stockdb rebuild: " + db_ + " cannot be written (" + std::strerror(error) + ")", 0), 0u)
        << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << run.Err;
    EXPECT_TRUE(SameFiles(before, ReadDirectory(db_)));
  }
}

INSTANTIATE_TEST_SUITE_P(Indexes, RebuildReadOnlyDirectoryTest, testing::ValuesIn(kFailureCases),
                         testing_support::CaseName());

// --force removes an earlier backup first; a removal the disk refuses is
// the failure, said in the disk's words, not taken for a backup that is
// still there.
TEST_F(RebuildFixture, ForceSaysWhyAnEarlierBackupCannotBeRemoved) {
  Prepare(db_, Setup::kBackupOfType);
  RebuildOptions options;
  options.Indexes = {false, false, true};
  options.Force = true;
  const Contents before = ReadDirectory(db_);

  FaultyFileSystem failing;
  failing.Only(testing_support::FileCall::kRemove);
  failing.FailAt(1, EIO);
  Captured run;
  {
    FaultyFileSystem::Installed installed(failing);
    run = RebuildInProcess(db_, options);
  }

  EXPECT_EQ(run.Status, 1) << run.Err;
  EXPECT_EQ(failing.Failed(), 1);
  EXPECT_EQ(run.Err, "stockdb rebuild: cannot keep " + db_ + "/typex.idx as " + db_ + "/typex.bak: " +
                         std::strerror(EIO) + "; nothing was changed\n");
  EXPECT_TRUE(SameFiles(before, ReadDirectory(db_)));
}

struct KillCase {
  const char* Name;
  std::vector<IndexFile> Rebuilt;
  IndexFile KilledAt;  // the rebuild dies once this one's new file is written
};

class RebuildKilledDeathTest : public RebuildFixture, public testing::WithParamInterface<KillCase> {};

TEST_P(RebuildKilledDeathTest, LeavesTheOldIndexAndALaterRebuildSucceeds) {
  const KillCase& c = GetParam();
  faults::GenerateDatabase(db_, kItems);
  const auto newEntries = Entries(db_ + "/" + c.KilledAt.Name, c.KilledAt);
  Damage(db_, kType, Fault::kItemCount);
  const Contents before = ReadDirectory(db_);
  const RunResult checkedBefore = Stockdb({"check", db_});

  RebuildOptions options;
  std::vector<std::string> args = {"rebuild", db_};
  for (IndexId i : kAllIndexes) {
    options.Indexes[i] = std::any_of(c.Rebuilt.begin(), c.Rebuilt.end(), [i](const IndexFile& index) {
      return std::string_view(index.Name) == SpecOf(FileOf(i)).Name;
    });
  }
  if (c.Rebuilt.size() == 1) args.insert(args.end(), {"--index", c.Rebuilt[0].Option});
  const std::string victim = std::string(".") + c.KilledAt.Name + ".rebuild-";
  options.AfterWrite = [victim](const std::string& temporaryPath) {
    if (fs::path(temporaryPath).filename().string().starts_with(victim)) std::raise(SIGKILL);
  };
  EXPECT_EXIT(RebuildInProcess(db_, options), testing::KilledBySignal(SIGKILL), "");

  const Contents after = ReadDirectory(db_);
  std::vector<std::string> added;
  for (const auto& [name, bytes] : after) {
    if (!before.count(name)) added.push_back(name);
  }
  ASSERT_EQ(added.size(), 1u) << "now: " << Names(after);
  EXPECT_TRUE(std::regex_match(added[0], std::regex("\\." + std::regex_replace(std::string(c.KilledAt.Name),
                                                                                std::regex("\\."), "\\.") +
                                                    "\\.rebuild-[0-9]+-[A-Za-z0-9]{6}")))
      << added[0];
  // The process died with the new index whole on disk, only not in place.
  EXPECT_EQ(Entries(db_ + "/" + added[0], c.KilledAt), newEntries);
  Contents expected = before;
  expected[added[0]] = after.at(added[0]);
  EXPECT_TRUE(SameFiles(expected, after));

  // The dead run's file is named, and is no finding.
  const RunResult checkedAfter = Stockdb({"check", db_});
  EXPECT_EQ(checkedAfter.ExitCode, checkedBefore.ExitCode);
  const std::string leftover = db_ + "/" + added[0];
  EXPECT_EQ(checkedAfter.Stderr, checkedBefore.Stderr + "stockdb check: leftover " + leftover +
                                     " from an interrupted stockdb run (" +
                                     stockdb::RoughSize(fs::file_size(leftover)) +
                                     "); the next import, rebuild or copy here removes it\n");

  // Only one rebuild at a time is the user's to ensure; a dead one's file
  // is no reason to refuse, and goes.
  const RunResult again = Stockdb(args);
  EXPECT_TRUE(again.Exited(0)) << again.Describe();
  EXPECT_EQ(again.Stdout.rfind("stockdb rebuild: removed " + leftover + " (", 0), 0u) << again.Stdout;
  EXPECT_FALSE(fs::exists(leftover));
  const RunResult clean = Stockdb({"check", db_});
  EXPECT_TRUE(clean.Exited(0)) << clean.Describe();
}

INSTANTIATE_TEST_SUITE_P(Moments, RebuildKilledDeathTest,
                         testing::Values(KillCase{"TypeOnly", {kType}, kType},
                                         KillCase{"FirstOfAll", {kCode, kDescription, kType}, kCode}),
                         testing_support::CaseName());

// --- 4. the shape of the rebuilt tree

class RebuildTreeShapeTest : public RebuildFixture, public testing::WithParamInterface<int> {};

int FewestLevels(int64_t entries) {
  int depth = 0;
  for (int64_t most = 0; most < entries; most = most * 57 + 56) ++depth;
  return depth;
}

TEST_P(RebuildTreeShapeTest, IsAGrownTreeOfTheFewestLevelsWithNoFreePages) {
  const int items = GetParam();
  faults::GenerateDatabase(db_, items);
  std::map<std::string, std::vector<fixture_test::KeyedRecord>> generated;
  for (const IndexFile& index : kIndexes) generated[index.Name] = Entries(db_ + "/" + index.Name, index);

  const Captured run = RebuildInProcess(db_, RebuildOptions{});

  ASSERT_EQ(run.Status, 0) << run.Err;
  const int depth = FewestLevels(items);
  for (const IndexFile& index : kIndexes) {
    SCOPED_TRACE(index.Name);
    const stockgen_test::IndexFile read = stockgen_test::ReadIndexFile(db_ + "/" + index.Name, index.KeyLength);
    EXPECT_EQ(read.RecordLength, static_cast<int>(PageLength(index)));
    EXPECT_EQ(read.FreeHead, -1);
    EXPECT_EQ(read.FreeCount, 0);
    const size_t pages = read.Walk.ItemCounts.size();
    if (items == 0) {
      EXPECT_EQ(read.RootPage, 0);
    } else {
      EXPECT_TRUE(read.Walk.ItemCounts.count(read.RootPage));
    }
    // Every page of the file is in the tree: none free, none lost.
    EXPECT_EQ(read.Size, (pages + 1) * PageLength(index));
    EXPECT_TRUE(stockgen_test::GrownTreeOfDepth(read, depth));
    EXPECT_TRUE(read.Walk.Entries == generated[index.Name]) << "not the generated key order";
    if (items == 56 || items == 3248) {
      // 57^d - 1 entries fill every page of d levels.
      for (const auto& [page, count] : read.Walk.ItemCounts) EXPECT_EQ(count, 56) << "page " << page;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Items, RebuildTreeShapeTest, testing::Values(0, 1, 56, 57, 1000, 3248, 3249, 5000));

}  // namespace
}  // namespace stockdb
