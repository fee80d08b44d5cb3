// The walk of one index in key order that survives any damage: every page
// reachable from the root is read at most once, and what keeps a page from
// being used is reported as a finding instead of ending the walk.
//
// Structural faults, all errors: a reference outside 1..32767 or past the
// end of the file, a page reached twice (a cycle when it is on the path from
// the root), more than 56 items, a key length byte above k, a tree deeper
// than three levels, leaves at different depths, keys out of order. A page
// under 28 items other than the root is a warning.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "tools/stockdb/database/database.h"
#include "tools/stockdb/checking/findings.h"

namespace stockdb {

struct WalkEntry {
  int32_t Page;
  int Item;              // 1..56
  std::string_view Key;  // at most k characters
  int32_t RecordNumber;
};

class WalkVisitor {
 public:
  virtual ~WalkVisitor() = default;
  virtual void Entry(const WalkEntry& entry) = 0;
};

struct WalkResult {
  bool Walked = false;  // the file was usable and its root inside it
  int64_t Entries = 0;
  int32_t PagesReached = 0;
  int Depth = 0;           // deepest level reached (the root is level 1)
  int64_t ItemsInPages = 0;  // items of the pages reached, for how full they are
  int FewestItems = 0;     // in a page reached, the root included
  int MostItems = 0;
  std::vector<bool> Reached;  // by page number
};

// Walks `index` of `db`, if its file is usable. Faults go to `findings`;
// entries (of pages that could be read) to `visitor` in the order of the
// tree.
WalkResult WalkIndex(const Database& db, IndexId index, WalkVisitor& visitor, Findings& findings);

}  // namespace stockdb
