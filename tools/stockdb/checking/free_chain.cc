/*
 * Follows the linked list of free records from the header's FreeHead and marks each record it
 * meets. A mark already set is what reveals a loop, so the walk ends after at most RecordCount
 * steps, however damaged the links are.
 */
#include "tools/stockdb/checking/free_chain.h"

#include <string>

#include "format/header_record.h"
#include "format/little_endian.h"

namespace stockdb {

FreeChain FollowFreeChain(const StockFile& file, Findings& findings) {
  const FileId id = file.Spec->Id;
  FreeChain chain;
  if (!file.Usable()) return chain;
  chain.Free.assign(static_cast<size_t>(file.RecordCount), false);
  int64_t next = file.Header.FreeHead;
  int64_t from = 0;  // 0: the header's FreeHead
  const auto where = [&](int64_t record) { return record == 0 ? Where::kHeader : Where::kRecord; };
  while (next != format::kNoFreeRecord) {
    // The range is tested before `next` serves as an index or a record number. With RecordCount 10
    // the links accepted are 1..9, as 0 stands for the header.
    if (next < 1 || next >= file.RecordCount) {
      findings.Warning(id, "free-chain", where(from), from, 0,
                       "the free chain goes on to record " + std::to_string(next) +
                           ", which the file does not have; it is followed no further");
      return chain;
    }
    if (chain.Free[static_cast<size_t>(next)]) {
      findings.Warning(id, "free-chain", where(from), from, 0,
                       "the free chain comes back to record " + std::to_string(next) + " and loops");
      return chain;
    }
    chain.Free[static_cast<size_t>(next)] = true;
    ++chain.Length;
    from = next;
    next = format::GetInt32(file.Record(next));
  }
  // Only a chain that reached its end mark has its length compared; the returns above leave Sound
  // false.
  if (chain.Length != file.Header.FreeCount) {
    findings.Warning(id, "free-chain-length", Where::kHeader, 0, 0,
                     "the free chain holds " + std::to_string(chain.Length) + " records, FreeCount says " +
                         std::to_string(file.Header.FreeCount));
    return chain;
  }
  chain.Sound = true;
  return chain;
}

}  // namespace stockdb
