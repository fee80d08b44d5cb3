/*
 * Builds the databases the fault tests run against and checks afterwards that their files are
 * unchanged. Small ones are written here through the fixture writers, data file and indexes
 * separately, so that a test can make the two disagree; large ones come from running stockgen. A
 * snapshot holds whole file contents in the order of kStockFiles, and ExpectStockFiles pairs the
 * two by position.
 */
#include "tests/faults/stock_database.h"
#include "tests/support/programs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "tests/support/run_program.h"
#include "tests/support/test_env.h"
#include "tools/fixture/index_tree.h"

namespace faults {

std::vector<fixture::StockItem> NumberedRecords(int count) {
  std::vector<fixture::StockItem> items;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    items.push_back({.Code = "S" + n, .Description = "Item number " + n, .Type = "T1", .Unit = "EA",
                     .OnHand = {fixture::Qty(i)}});
  }
  return items;
}

void WriteDataFile(const std::string& dir, const std::vector<fixture::StockItem>& items,
                   const fixture::HeaderFields& header) {
  fixture::WriteStockDataFile(dir, items, header, fixture::RecordFill{});
}

// Record numbers are not checked against the data file: {1, 2, 7} over three records gives an
// entry K7 whose record does not exist, which is how a test provokes a fatal report.
void WriteIndexes(const std::string& dir, const std::vector<int32_t>& recordNumbers) {
  for (const StockFile& index : {kCodes, kDescriptions, kTypes}) {
    std::vector<fixture::Entry> entries;
    for (int32_t record : recordNumbers) entries.push_back({"K" + std::to_string(record), record});
    fixture::WriteIndexTree(dir + "/" + index.Name, index.KeyLength, entries, {.Header = kUsedHeader});
  }
}

void WriteSmallDatabase(const std::string& dir, int count) {
  WriteDataFile(dir, NumberedRecords(count));
  std::vector<int32_t> records;
  for (int32_t i = 1; i <= count; ++i) records.push_back(i);
  WriteIndexes(dir, records);
}

void GenerateDatabase(const std::string& dir, int count) {
  testing_support::RunOptions options;
  options.Args = {"-n", std::to_string(count), dir};
  const testing_support::RunResult made = testing_support::RunProgram(testing_support::programs::kStockgen, options);
  // Throwing ends the test here, before a report runs on a database that was not made.
  if (!made.Exited(0)) throw std::runtime_error("stockgen failed: " + made.Describe());
}

Snapshot TakeSnapshot(const std::string& dir) {
  Snapshot files;
  for (const StockFile& f : kStockFiles) files.push_back(testing_support::ReadFile(dir + "/" + f.Name));
  return files;
}

namespace {

// Where two byte strings first differ, for a failure message that does not
// print megabytes.
std::string FirstDifference(const std::string& actual, const std::string& expected) {
  // Stops at the end of the shorter string: "ab" against "abc" gives byte 2, the shorter size.
  const auto [a, e] = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  return "sizes " + std::to_string(actual.size()) + " (actual) and " + std::to_string(expected.size()) +
         " (expected), first difference at byte " + std::to_string(a - actual.begin());
}

}  // namespace

void ExpectStockFiles(const std::string& dir, const Snapshot& before, const std::string& except) {
  const Snapshot after = TakeSnapshot(dir);
  for (size_t i = 0; i < std::size(kStockFiles); ++i) {
    const StockFile& f = kStockFiles[i];
    if (f.Name == except) continue;
    // An unreadable file reads as "", so without this check a file missing both before and after
    // would pass as unchanged.
    ASSERT_FALSE(before[i].empty()) << f.Name << ": no snapshot";
    EXPECT_TRUE(after[i] == before[i]) << f.Name << " changed: " << FirstDifference(after[i], before[i]);
  }
}

}  // namespace faults
