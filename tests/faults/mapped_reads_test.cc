// The stock files are read through read-only mappings. What the reports
// read stays what they read with one pread a record: each index page once
// per walk and each record once. And when another program cuts the data
// file short while a report reads it, the pages past the new end vanish
// from the mapping: the report must still end in the fatal report with code
// 100 on the data file and a record past the new end (or, when the cut came
// after its last read, normally), never by a signal.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "tests/faults/stock_database.h"
#include "tests/support/fatal_report_check.h"
#include "tests/support/programs.h"
#include "tests/support/run_program.h"
#include "tests/support/scratch_dir.h"

namespace faults {
namespace {

namespace fs = std::filesystem;

constexpr int kItems = 6000;  // about 7 MB of records and 450 KB of listing
constexpr int64_t kRecord = kData.RecordLength;

struct Cut {
  const char* Program;
  const char* Keys;
  int64_t PrintedBefore;  // bytes the printer takes before the file is cut
  int64_t NewSize;        // bytes left of the data file
};

class MappedReadsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Pristine = new testing_support::ScratchDir(testing_support::ScratchDir::kAside);
    GenerateDatabase(Pristine->Path(), kItems);
  }
  static void TearDownTestSuite() {
    delete Pristine;
    Pristine = nullptr;
  }

  // Runs the report on a fresh copy of the database, the printer command
  // cutting the data file once it has taken the given bytes; returns the
  // run, the copy's directory in `drive`.
  testing_support::RunResult RunWithCut(const Cut& cut, int run, std::string& drive) {
    drive = scratch_.File("run" + std::to_string(run));
    fs::copy(Pristine->Path(), drive, fs::copy_options::recursive);
    const std::string data = drive + "/" + kData.Name;
    const std::string printer = "|head -c " + std::to_string(cut.PrintedBefore) + " >/dev/null; truncate -s " +
                                std::to_string(cut.NewSize) + " '" + data + "'; cat >/dev/null";
    testing_support::RunOptions options;
    options.Args = {"C"};
    options.Input = cut.Keys;
    options.WorkingDirectory = drive;
    options.Env = {{"STOCK_DRIVE_C", drive}, {"STOCK_LPT1", printer}};
    return testing_support::RunProgram(std::string(STOCK_BIN_DIR "/") + cut.Program, options);
  }

  static testing_support::ScratchDir* Pristine;
  testing_support::ScratchDir scratch_{testing_support::ScratchDir::kAside};
};

testing_support::ScratchDir* MappedReadsTest::Pristine = nullptr;

TEST_F(MappedReadsTest, CountersShowEachPageAndRecordReadOnce) {
  const int64_t codePages = static_cast<int64_t>(fs::file_size(Pristine->File(kCodes.Name))) / kCodes.RecordLength - 1;
  for (const char* mapping : {"on", "off"}) {
    SCOPED_TRACE(std::string("mapping ") + mapping);
    testing_support::RunOptions options;
    options.Args = {"C"};
    options.Input = "C";
    options.Env = {{"STOCK_DRIVE_C", Pristine->Path()},
                   {"STOCK_LPT1", "/dev/null"},
                   {"STOCK_COUNTERS", "1"},
                   {"STOCK_MAP_FILES", mapping}};
    const testing_support::RunResult result = testing_support::RunProgram(testing_support::programs::kQuendix, options);
    ASSERT_TRUE(result.Exited(0)) << result.Describe();
    std::smatch reads;
    ASSERT_TRUE(std::regex_search(result.Stderr, reads, std::regex(R"(codex\.idx (\d+); stockdat\.dta (\d+);)")))
        << result.Stderr;
    EXPECT_EQ(std::stoll(reads[1]), codePages);
    EXPECT_EQ(std::stoll(reads[2]), kItems);
    EXPECT_TRUE(std::regex_search(result.Stderr, std::regex(R"(private memory \d+ KiB)"))) << result.Stderr;
  }
}

TEST_F(MappedReadsTest, EndsInTheFatalReportWithCode100NeverBySignal) {
  // The cut lands at many points of the walk: after the first printer
  // buffer, in the middle, near the end; the file left with its header
  // only, cut inside a record, or cut to half.
  const int64_t sizes[] = {kRecord, 3 * kRecord + 700, (kItems / 2) * kRecord + 1};
  const int64_t printed[] = {1, 65536, 131072, 262144, 393216};
  int run = 0;
  int reported = 0;
  for (const char* program : {"quendix", "physical"}) {
    for (int64_t size : sizes) {
      for (int64_t before : printed) {
        const Cut cut{program, program == std::string("quendix") ? "C" : "\n", before, size};
        SCOPED_TRACE(std::string(program) + ", cut to " + std::to_string(size) + " bytes after " +
                     std::to_string(before) + " printed");
        std::string drive;
        const testing_support::RunResult result = RunWithCut(cut, run++, drive);
        ASSERT_EQ(result.Signal, 0) << result.Describe();
        if (result.Exited(0)) continue;  // the cut came after the last read
        ASSERT_TRUE(result.Exited(1)) << result.Describe();
        const std::optional<testing_support::ErrorFile> report =
            testing_support::ReadErrorFile(drive + "/RECSTOR.ERR");
        ASSERT_TRUE(report.has_value()) << "no RECSTOR.ERR";
        EXPECT_EQ(report->Malformed, "");
        EXPECT_EQ(report->Code, 100);
        EXPECT_EQ(report->File, kData.Name);
        ASSERT_TRUE(report->Record.has_value());
        // The record that could not be read reaches past the new end.
        EXPECT_GT((*report->Record + 1) * kRecord, size) << "record " << *report->Record;
        ++reported;
      }
    }
  }
  // Most cuts come while the walk still has records past the new end to
  // read: a run of normal ends would mean the cut never met a read.
  EXPECT_GE(reported, run / 2) << reported << " of " << run << " runs ended in the report";
}

}  // namespace
}  // namespace faults
