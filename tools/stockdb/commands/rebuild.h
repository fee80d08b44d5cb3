// stockdb rebuild: writes indexes anew from the data file.
//
// The records in use are the set that the intact indexes name, where they
// agree; or, when asked, every record of the data file, or every record not
// on its free chain. Keys are the records' fields; equal keys go in record
// order. The new file is a tree a maintaining program can go on inserting
// into (format/tree_writer.h) with a new index's header and the root set.
//
// Nothing is replaced unsafely: the data file is only read; the new indexes
// are written and flushed beside the old ones (new_file.h), and put in
// place by the one replacement (replacement.h), the old ones kept as
// CODEX.BAK, ... (codex.bak beside lower-case names). Any failure leaves
// the old indexes as they were.
#pragma once

#include <functional>
#include <string>

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/database/said_lines.h"

namespace stockdb {

enum class RecordSource {
  kIntactIndexes,  // the records the intact indexes name
  kAll,            // every record of the data file
  kFreeChain,      // every record not on the data file's free chain
};

struct RebuildOptions {
  PerIndex<bool> Indexes = {true, true, true};  // which are rebuilt
  RecordSource Records = RecordSource::kIntactIndexes;
  bool Force = false;  // replace an existing backup (CODEX.BAK, ...)
  // Called once the new index is written and flushed, before anything is
  // renamed: where a test stands in for a process killed at that moment.
  std::function<void(const std::string& temporaryPath)> AfterWrite;
};

// Rebuilds the chosen indexes of the database in `directory`. What it did
// comes back for standard output, refusals and failures for standard
// error, in the order met; exit status 0 done, 1 refused or failed.
SaidLines RunRebuild(const std::string& directory, const RebuildOptions& options);
// The same with the database already opened from `directory`.
SaidLines RunRebuild(const std::string& directory, Database db, const RebuildOptions& options);

}  // namespace stockdb
