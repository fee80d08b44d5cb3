// A second, independent reading of the index file layout, written from the
// format alone and sharing no code with the writers, so that a test compares
// the writer with the format rather than with itself.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fixture_test {

struct ReadItem {
  int32_t RecordNumber = 0;
  int32_t ChildPage = 0;
  int KeyLength = 0;  // the length byte as stored
  std::string Key;    // the first min(length byte, k) key characters
};

struct ReadPage {
  int ItemCount = 0;  // as stored
  int32_t FirstChild = 0;
  std::vector<ReadItem> Items;  // the first min(ItemCount, 56) slots
};

class IndexBytes {
 public:
  IndexBytes(std::vector<uint8_t> bytes, int keyLength);

  int32_t FreeHead() const { return Int32(0); }
  int32_t FreeCount() const { return Int32(4); }
  int32_t RootPage() const { return Int32(8); }
  int RecordLength() const { return bytes_[12] | bytes_[13] << 8; }

  size_t Size() const { return bytes_.size(); }
  // Pages must lie wholly inside the file.
  ReadPage Page(int32_t number) const;

 private:
  int32_t Int32(size_t at) const;

  std::vector<uint8_t> bytes_;
  int keyLength_;
  size_t pageLength_;
};

using KeyedRecord = std::pair<std::string, int32_t>;

struct Walk {
  std::vector<KeyedRecord> Entries;  // in the order an in-order walk meets them
  std::map<int32_t, int> ItemCounts;  // every page reached, with its ItemCount
  std::set<int> LeafDepths;           // levels of the pages without children
  int RepeatedPages = 0;              // pages reached more than once (not a tree)
};

// Walks the tree from the header's root: FirstChild's subtree, item 1, item
// 1's subtree, item 2, ...
Walk WalkInOrder(const IndexBytes& index);

}  // namespace fixture_test
