// Damaged stock files: each program meets the damage on its walk of the type
// index and ends in the fatal report with the store's code for it, the file
// and the record (for a damaged index page: the page number); or, where the
// damage does no harm, runs to its normal end. No stock file is changed,
// not even the header records a normal close would once rewrite.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/faults/fault_run.h"
#include "tests/faults/stock_database.h"
#include "tests/support/report_bytes.h"
#include "tests/support/test_env.h"
#include "tools/fixture/index_file.h"

namespace faults {
namespace {

using fixture::IndexItem;
using fixture::IndexPage;

// Three items in the data file; the code and description indexes list them
// properly, the type index as the case makes it.
void WriteThreeItemsWithTypeIndex(const std::string& dir, const std::vector<IndexPage>& typePages,
                                  const fixture::HeaderFields& typeHeader) {
  WriteSmallDatabase(dir, 3);
  fixture::WriteIndexFile(dir + "/" + kTypes.Name, kTypes.KeyLength, typePages, typeHeader);
}

fixture::HeaderFields RootedAt(int32_t root) {
  fixture::HeaderFields header = kUsedHeader;
  header.RootPage = root;
  return header;
}

const std::vector<IndexItem> kThreeTypeItems = {
    {.RecordNumber = 1, .Key = "T1"}, {.RecordNumber = 2, .Key = "T1"}, {.RecordNumber = 3, .Key = "T1"}};

// Root page 1 with the three items; `change` damages it.
void WriteDamagedRootPage(const std::string& dir, const std::function<void(IndexPage&)>& change) {
  IndexPage root{.Number = 1, .Items = kThreeTypeItems};
  change(root);
  WriteThreeItemsWithTypeIndex(dir, {root}, RootedAt(1));
}

// A data file of `whole` records followed by `extra` bytes of a record cut short.
void WriteDataWithPartialRecord(const std::string& dir, int whole, size_t extra) {
  WriteDataFile(dir, NumberedRecords(whole));
  const std::string path = dir + "/" + kData.Name;
  std::string bytes = testing_support::ReadFile(path);
  bytes += std::string(extra, '\x33');
  testing_support::WriteFile(path, bytes);
}

struct DamageCase {
  const char* Name;
  std::function<void(const std::string& dir)> Write;
  // 0: the damage does no harm and the run ends normally.
  int Code;
  const char* File;
  int64_t Record;
};

// The first case is also the missing record's below.
const DamageCase kDamageCases[] = {
    {"IndexNamesARecordPastTheEndOfTheData",
     [](const std::string& dir) {
       WriteDataFile(dir, NumberedRecords(3));
       WriteIndexes(dir, {1, 2, 5, 3});
     },
     100, kData.Name, 5},
    {"IndexNamesAPartialLastRecord",
     [](const std::string& dir) {
       WriteDataWithPartialRecord(dir, 3, 600);
       WriteIndexes(dir, {1, 2, 3, 4});
     },
     100, kData.Name, 4},
    {"PartialLastRecordThatNoIndexNames",
     [](const std::string& dir) {
       WriteDataWithPartialRecord(dir, 3, 600);
       WriteIndexes(dir, {1, 2, 3});
     },
     0, "", 0},
    {"DataHeaderOfAnotherRecordLength",
     [](const std::string& dir) {
       WriteSmallDatabase(dir, 3);
       fixture::HeaderFields header = kUsedHeader;
       header.RecordLength = 1000;
       WriteDataFile(dir, NumberedRecords(3), header);
     },
     1003, kData.Name, 0},
    {"IndexHeaderOfAnotherPageLength",
     [](const std::string& dir) {
       fixture::HeaderFields header = RootedAt(1);
       header.RecordLength = kCodes.RecordLength;
       WriteThreeItemsWithTypeIndex(dir, {{.Number = 1, .Items = kThreeTypeItems}}, header);
     },
     1004, kTypes.Name, 0},
    {"RootPagePastTheEndOfTheIndex",
     [](const std::string& dir) {
       WriteThreeItemsWithTypeIndex(dir, {{.Number = 1, .Items = kThreeTypeItems}, {.Number = 2}}, RootedAt(9));
     },
     1009, kTypes.Name, 9},
    {"ChildPagePastTheEndOfTheIndex",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.Items[1].ChildPage = 7; }); },
     1009, kTypes.Name, 7},
    {"ChildPageNumberAbove32767",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.FirstChild = 40000; }); },
     1008, kTypes.Name, 40000},
    {"NegativeChildPageNumber",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.FirstChild = -2; }); },
     1008, kTypes.Name, -2},
    {"PageWith57Items",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.ItemCount = 57; }); },
     1006, kTypes.Name, 1},
    {"PageWith255Items",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.ItemCount = 255; }); },
     1006, kTypes.Name, 1},
    {"KeyLengthByte200",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.Items[2].KeyLength = 200; }); },
     1010, kTypes.Name, 1},
    // Page 1 leads down to page 2 and page 2 back to page 1: the walk goes
    // down 1, 2, 1 and is refused the fourth level, page 2 again.
    {"ChildPagesInACycle",
     [](const std::string& dir) {
       WriteThreeItemsWithTypeIndex(dir,
                                    {{.Number = 1, .FirstChild = 2, .Items = {kThreeTypeItems[0]}},
                                     {.Number = 2, .FirstChild = 1, .Items = {kThreeTypeItems[1]}}},
                                    RootedAt(1));
     },
     1007, kTypes.Name, 2},
    // An item leading back to its own page: the same page at every level.
    {"ItemLeadingBackToItsOwnPage",
     [](const std::string& dir) { WriteDamagedRootPage(dir, [](IndexPage& p) { p.Items[0].ChildPage = 1; }); },
     1007, kTypes.Name, 1},
    // More free records than the file holds: the count of records in use
    // comes out negative, which is not zero, so the report has a body.
    {"FreeCountLargerThanTheFile",
     [](const std::string& dir) {
       WriteSmallDatabase(dir, 3);
       fixture::HeaderFields header = kUsedHeader;
       header.FreeCount = 1000;
       WriteDataFile(dir, NumberedRecords(3), header);
     },
     0, "", 0},
};

using DamageRun = MatrixRun<DamageCase>;

// The report's time line carries the clock's start (kClockStart) in its own
// form: hours unpadded, month first.
constexpr char kTimeLineOfClockStart[] = "Record Store Fatal Error generated at  10:0:[0-9]+ 3/5/1987";

class DamagedFilesTest : public FaultTest, public testing::WithParamInterface<DamageRun> {
 protected:
  void SetUp() override {
    FaultTest::SetUp();
    clockStart_ = kClockStart;
  }
};

TEST_P(DamagedFilesTest, EndsInTheFatalReportOrNormallyAndChangesNoStockFile) {
  const DamageCase& damage = GetParam().Fault;
  damage.Write(drive_);
  const Snapshot before = TakeSnapshot(drive_);

  const FaultRun run = Run(GetParam().Report);

  if (damage.Code == 0) {
    EXPECT_TRUE(run.Process.Exited(0)) << run.Process.Describe();
    EXPECT_FALSE(testing_support::FileExists(ErrorFilePath())) << testing_support::ReadFile(ErrorFilePath());
    // Every item is printed (for physical: the count of records in use is
    // not zero, so the report has its body). The close writes nothing back:
    // a header such as a FreeCount past the file stays as the file has it.
    const std::string printed = testing_support::ReadFile(printerFile_);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NE(printed.find("Item number " + std::to_string(i)), std::string::npos) << "item " << i << " not printed";
    }
    ExpectStockFiles(drive_, before);
    return;
  }
  EXPECT_TRUE(EndedInFatalReport(run));
  ExpectErrorFile(ErrorFilePath(), damage.Code, damage.File, damage.Record);
  if (testing_support::FakeTimeAvailable()) {
    const std::optional<ErrorFile> report = ReadErrorFile(ErrorFilePath());
    ASSERT_TRUE(report.has_value());
    EXPECT_TRUE(std::regex_match(report->FirstLine, std::regex(kTimeLineOfClockStart))) << report->FirstLine;
  }
  EXPECT_FALSE(testing_support::FileExists(work_ + "/RECSTOR.ERR"));
  ExpectErrorBox(run.Screen, damage.Code, InfoLine::kReportWritten);
  ExpectStockFiles(drive_, before);
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedFilesTest, testing::ValuesIn(ForEachProgram(std::span(kDamageCases))),
                         MatrixRunName<DamageCase>);

// The walk meets the missing record after two items: what reached the
// printer is at most what the sound database prints up to the second item's
// line, and no closing line follows.
class MissingRecordTest : public DamagedFilesTest {};

TEST_P(MissingRecordTest, PrinterHoldsNoMoreThanTheItemsBeforeIt) {
  WriteSmallDatabase(drive_, 3);
  const FaultRun sound = Run(GetParam().Report);
  ASSERT_TRUE(sound.Process.Exited(0)) << sound.Process.Describe();
  const std::string soundPrinted = testing_support::ReadFile(printerFile_);
  const size_t secondItem = soundPrinted.find("Item number 2");
  ASSERT_NE(secondItem, std::string::npos) << testing_support::Visible(soundPrinted);
  const std::string upToSecondItem = soundPrinted.substr(0, soundPrinted.find('\n', secondItem) + 1);
  GetParam().Fault.Write(drive_);

  const FaultRun run = Run(GetParam().Report);

  EXPECT_TRUE(EndedInFatalReport(run));
  const std::string printed = testing_support::ReadFile(printerFile_);
  EXPECT_EQ(upToSecondItem.rfind(printed, 0), 0u) << testing_support::Visible(printed);
}

INSTANTIATE_TEST_SUITE_P(Faults, MissingRecordTest,
                         testing::ValuesIn(ForEachProgram(std::span(kDamageCases).first<1>())),
                         [](const testing::TestParamInfo<DamageRun>& p) { return std::string(p.param.Report.Name); });

}  // namespace
}  // namespace faults
