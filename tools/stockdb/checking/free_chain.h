// The free chain of a record file: FreeHead names the first free record, the
// first four bytes of each free record (little-endian, signed) the next, -1
// ends it. Its length should be the header's FreeCount.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/checking/findings.h"

namespace stockdb {

struct FreeChain {
  // Ends in -1 inside the file without looping, and holds FreeCount records.
  bool Sound = false;
  int64_t Length = 0;       // records followed before it ended or broke off
  std::vector<bool> Free;   // by record number: on the chain as far as followed
};

// Follows the chain of a usable file; a chain that leaves the file or loops,
// or whose length is not FreeCount, is a warning in `findings`.
FreeChain FollowFreeChain(const StockFile& file, Findings& findings);

}  // namespace stockdb
