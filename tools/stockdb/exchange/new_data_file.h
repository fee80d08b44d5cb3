// The data file of a new database, written in record order, a window of
// about 4 MiB at a time, whatever order its records come in.
//
// An export in key order gives its records in no order of their numbers:
// one write each at its place costs several times what the same bytes cost
// in large writes, in the system calls and in the writing back of the pages
// dirtied out of order. So the records wait, each held without its runs of
// zero bytes (about a fifth of its size), in one bucket per window: in
// memory while a bucket is small, then in a file unlinked at once. Once
// every record is known, each window is put together in one buffer, its
// free records chained, and written at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "platform/file_system.h"

namespace stockdb {

class NewDataFile {
 public:
  // Where it went wrong, for the caller to say in its own words.
  enum class Step {
    kNone,
    kMakeWaiting,   // the file for the records waiting could not be made
    kWriteWaiting,  // ... written
    kReadWaiting,   // ... read back
    kWriteData,     // the data file could not be written
  };
  struct Result {
    Step Failed = Step::kNone;
    base::Status Status;
    bool Ok() const { return Failed == Step::kNone; }
  };

  // `data` is the new, empty data file; a file for the records waiting is
  // made with `waitingPrefix` (then removed at once) only when they no
  // longer fit in memory.
  NewDataFile(platform::File& data, std::string waitingPrefix);
  ~NewDataFile();
  NewDataFile(const NewDataFile&) = delete;
  NewDataFile& operator=(const NewDataFile&) = delete;

  // Record `number` (from 1) with `bytes`, its record length of them. A
  // number is given once.
  Result Put(int64_t number, const uint8_t* bytes);
  bool Has(int64_t number) const {
    return static_cast<size_t>(number) < used_.size() && used_[static_cast<size_t>(number)];
  }

  // The records the file will have past its header: up to the highest
  // number given, the ones not given free.
  int64_t Records() const { return static_cast<int64_t>(used_.size()) - 1; }
  int64_t FreeCount() const;
  // The lowest number not given from `from` on (past Records() when there
  // is none).
  int64_t NextFree(int64_t from) const;

  // The header (FreeHead, FreeCount), the records and the free chain, each
  // free record naming the next in its first four bytes, -1 ending it; the
  // file cut to its size. With no record at all the file is its header
  // alone, as a new database's is.
  Result Write();

  // The waiting file's name where it could not be unlinked at once, so
  // that it outlives the import: for the line that says what is left.
  const std::string& Unremoved() const { return unremoved_; }

 private:
  struct Bucket;
  Result Spill(Bucket& bucket);
  Result Fill(Bucket& bucket, int64_t first, int64_t count);

  platform::File& data_;
  std::string waitingPrefix_;
  std::vector<bool> used_;
  std::vector<Bucket> buckets_;  // by window
  std::unique_ptr<platform::File> waiting_;
  uint64_t waitingSize_ = 0;
  std::string unremoved_;
  std::vector<uint8_t> window_;  // one window's records, and a bucket's read back
};

}  // namespace stockdb
