// stockdb check: reads everything of a database once and names every fault,
// never stopping at the first.
//
// Per file: the header (record length, FreeCount, the root inside the file),
// the free chain. Per index: the walk (index_walk.h); every entry's record
// inside the data file, not free, named once, and its key equal to the
// record's field. Across the files: the three indexes name the same records,
// as many as the data file has in use; records that no index names and that
// are not free, pages that no root reaches and that are not free. In a
// disk image, the FAT as fsck.fat checks it for the four files
// (volume_check.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/checking/findings.h"
#include "tools/stockdb/checking/free_chain.h"
#include "tools/stockdb/checking/index_walk.h"

namespace stockdb {

struct IndexCheck {
  WalkResult Walk;
  std::vector<bool> Named;  // by data record number: named by an entry
  // Usable, and the walk and its entries found no error: what it names can
  // be trusted as the records in use.
  bool Intact = false;
};

struct CheckResult {
  explicit CheckResult(int perKindLimit) : Found(perKindLimit) {}
  Findings Found;
  PerFile<FreeChain> Free;
  PerIndex<IndexCheck> Indexes;
  // For a database in a disk image whose FAT has faults (volume_check.h):
  // the fsck.fat command that checks it; else "".
  std::string FatCheck;
};

// Checks `db`; at most `perKindLimit` findings of one kind per file are kept
// (0: all), the rest counted.
CheckResult CheckDatabase(const Database& db, int perKindLimit);

// What to do about the errors found, as one line (empty without errors):
// the stockdb rebuild command that mends the indexes with errors, with the
// --index and --records it needs, or, when the data file has errors, that
// it must come back from a copy first. `directory` as the user named it.
std::string RepairAdvice(const CheckResult& result, const std::string& directory);

// The header faults of one file (also what info reports).
void CheckHeader(const StockFile& file, Findings& findings);

// The keyed fields of data record `r`, its bytes at `record`: a length byte
// above the key length is an error (the reports would print bytes of the
// next field, or beyond, as its text).
void CheckFieldLengths(const uint8_t* record, int64_t r, Findings& findings);

}  // namespace stockdb
