// The check of an index as the tree writer puts out its pages, for a
// database being written: what check would find in the new file, found
// without reading the file back.
//
// The writer finishes the pages children first, so each page must take as
// its children exactly the subtrees finished last and not yet taken, all of
// one height; what is left at the end is one tree, rooted at the last page.
// Where each subtree's entries stand in key order follows from that, so
// every item is held against the entry the writer was given for its place
// (its key and record), and the entries themselves against key order. The
// records: each named once, in use in the new data file, all of them
// named. A page under 28 items other than the root is a warning, as check
// has it. Faults go to the findings under check's kinds where check has
// one.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "format/tree_writer.h"
#include "tools/stockdb/database/stock_file_id.h"
#include "tools/stockdb/checking/findings.h"

namespace stockdb {

class TreeCheck : public format::PageSink {
 public:
  // `entries` are those the writer is given, in its order; `records` the
  // data file's records past its header, of which `inUse` says which hold
  // an item.
  TreeCheck(IndexId index, std::span<const format::TreeEntry> entries, int64_t records,
            std::function<bool(int64_t)> inUse, int64_t recordsInUse, Findings& findings);

  // Checks the page; never refuses it.
  bool WritePage(int32_t pageNumber, std::span<const uint8_t> record) override;

  // Once the writer is done: `root` is the page the header names.
  void Finish(int32_t root);

 private:
  struct Subtree {
    int32_t Page;
    int Height;       // 1 for a leaf
    int Items;        // of its top page
    int64_t First;    // where its entries begin in key order
    int64_t Entries;
  };

  void Error(std::string_view kind, int32_t page, int item, std::string message);
  void Item(int32_t page, int item, std::string_view key, int keyLengthByte, int32_t record, int64_t place);

  FileId file_;
  int keyLength_;
  std::span<const format::TreeEntry> entries_;
  int64_t records_;
  std::function<bool(int64_t)> inUse_;
  int64_t recordsInUse_;
  Findings& findings_;
  std::vector<Subtree> open_;  // finished, not yet taken by a parent, in key order
  int64_t openEntries_ = 0;
  int32_t pages_ = 0;
  int64_t items_ = 0;
  std::vector<bool> named_;
  bool broken_ = false;  // the pages make no tree: what follows would say nothing more
  bool reportedDepth_ = false;
};

}  // namespace stockdb
