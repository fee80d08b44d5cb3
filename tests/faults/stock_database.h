// Stock databases for the fault tests: small ones written record by record,
// large ones made by stockgen, and snapshots of the four stock files taken
// before a run, to show afterwards that the run changed none of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fixture/fixture_header_record.h"
#include "tools/fixture/stock_writer.h"

namespace faults {

using fixture::kStockFiles;
using fixture::StockRecordLength;
using fixture::kUsedHeader;
using fixture::StockFile;
inline constexpr const StockFile& kData = fixture::kDataFile;
inline constexpr const StockFile& kCodes = fixture::kCodeIndex;
inline constexpr const StockFile& kDescriptions = fixture::kDescriptionIndex;
inline constexpr const StockFile& kTypes = fixture::kTypeIndex;

// `count` items "S1", "S2", ..., meant as records 1..count: all of type
// "T1", unit "EA", item n with n on hand; every other byte of their records
// zero.
std::vector<fixture::StockItem> NumberedRecords(int count);

// The data file with `items` as records 1, 2, ...
void WriteDataFile(const std::string& dir, const std::vector<fixture::StockItem>& items,
                   const fixture::HeaderFields& header = kUsedHeader);

// All three indexes listing the records `recordNumbers` in that order, as
// well-formed trees.
void WriteIndexes(const std::string& dir, const std::vector<int32_t>& recordNumbers);

// A consistent database of `count` items: data file and three indexes.
void WriteSmallDatabase(const std::string& dir, int count);

// A realistic database of `count` items made by stockgen in `dir`.
void GenerateDatabase(const std::string& dir, int count);

// The bytes of the four stock files, in the order of kStockFiles; "" for a
// file that cannot be read.
using Snapshot = std::vector<std::string>;
Snapshot TakeSnapshot(const std::string& dir);

// Compares the stock files in `dir` with `before` (gtest failures, one per
// file that differs), leaving out the file named `except`. The reports only
// read: whatever the end of a run, every byte is as it was.
void ExpectStockFiles(const std::string& dir, const Snapshot& before, const std::string& except = "");

}  // namespace faults
