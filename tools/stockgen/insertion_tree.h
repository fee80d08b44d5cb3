// An index grown the way a program that maintains the database leaves it:
// entries inserted one at a time into a B-tree, never rebalanced or packed.
//
// A page holds at most 56 items. An insert goes to a leaf, after every entry
// whose key is not greater than its own, so equal keys stay in the order they
// were inserted. A leaf that reaches 57 items splits: the first 28 stay, the
// last 28 move to a new page and the middle item moves up into the parent,
// which may split in turn; a split root gets a new root of one item above it.
// Every page but the root therefore holds 28..56 items and all leaves lie at
// one depth. Inner items are entries like any other.
//
// Pages are numbered in the order they are made, from 1: the first leaf is
// page 1, and each split numbers its new right half, then a new root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"

namespace stockgen {

class InsertionTree {
 public:
  // A key length outside 0..30 makes every Insert and Write fail.
  explicit InsertionTree(int keyLength);

  int KeyLength() const { return keyLength_; }

  // Invalid for a key longer than the key length, or a key length outside
  // 0..30; the tree is then left as it was.
  base::Status Insert(std::string_view key, int32_t recordNumber);

  int64_t EntryCount() const { return entries_; }
  int32_t PageCount() const { return static_cast<int32_t>(pages_.size()); }
  int32_t RootPage() const { return root_; }  // 0 while empty
  int Depth() const { return depth_; }        // levels from root to leaves, 0 while empty

  // Writes `path` (created or replaced) as the index file: the header record
  // naming the root, then every page at its number. An empty tree gives a
  // new, empty index. The failure names the file and its step
  // (record_output.h).
  base::Status Write(const std::string& path) const;

 private:
  struct Item {
    std::string Key;
    int32_t RecordNumber = 0;
    int32_t ChildPage = 0;  // the subtree after this item
  };
  struct Page {
    int32_t FirstChild = 0;  // the subtree before item 1
    std::vector<Item> Items;
  };

  int32_t AddPage(Page page);
  Page& PageAt(int32_t number) { return pages_[static_cast<size_t>(number) - 1]; }

  int keyLength_;
  std::vector<Page> pages_;  // page n is pages_[n - 1]
  int32_t root_ = 0;
  int depth_ = 0;
  int64_t entries_ = 0;
};

}  // namespace stockgen
