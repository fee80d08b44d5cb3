// Stock databases for the fault tests: small ones written record by record,
// large ones made by stockgen, and snapshots of the four stock files taken
// before a run so that afterwards nothing but a rewritten header may differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fixture/fixture_header_record.h"
#include "tools/fixture/fixture_record_file.h"

namespace faults {

struct StockFile {
  const char* Name;
  uint16_t RecordLength;
  int KeyLength;  // 0: the data file
};

inline constexpr uint16_t kStockRecordLength = 1246;
inline const StockFile kData{"stockdat.dta", 1246, 0};
inline const StockFile kCodes{"codex.idx", 1013, 9};
inline const StockFile kDescriptions{"descx.idx", 2189, 30};
inline const StockFile kTypes{"typex.idx", 957, 8};
inline const StockFile kStockFiles[] = {kData, kCodes, kDescriptions, kTypes};

// A stock record with code, description, type, unit and one on-hand part;
// every quantity and movement code it does not name is zero.
fixture::Record StockRecord(const std::string& code, const std::string& description, const std::string& type,
                            double onHand);

// `count` items "S1", "S2", ... as records 1..count, all of type "T1".
std::vector<fixture::Record> NumberedRecords(int count);

// Headers as the maintaining program leaves them: a free chain, and junk
// after the 14 header bytes that a close clears, so a close shows.
inline const fixture::HeaderFields kUsedHeader{.FreeHead = 9, .FreeCount = 0, .TailFill = 0x5A};

// The data file with `records` as records 1, 2, ...
void WriteDataFile(const std::string& dir, const std::vector<fixture::Record>& records,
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

// What a close leaves of a file: its 14 header bytes kept, the rest of
// record 0 zero, every other byte as it was.
std::string AfterHeaderRewrite(std::string bytes, uint16_t recordLength);

enum class Headers {
  Untouched,  // no file was closed: every byte as before
  Rewritten,  // the files were closed: each header record rewritten
};

// Compares the stock files in `dir` with `before` (gtest failures, one per
// file that differs otherwise), leaving out the file named `except`.
void ExpectStockFiles(const std::string& dir, const Snapshot& before, Headers headers, const std::string& except = "");

}  // namespace faults
