/*
 * Decodes an index file held in memory and walks the tree stored in it. IndexBytes does the byte
 * arithmetic: a header at the start, then pages of one fixed length. WalkInOrder begins at the
 * header's root page and recurses, asking Page for each page and gathering the results in one
 * Walk. A short file or a page number outside the file is reported as a test failure, and reading
 * goes on with padding or an empty page.
 */
#include "tests/tools/index_reader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fixture_test {

// A page is 5 leading bytes and 56 slots of keyLength + 9 bytes, so keyLength 8 gives 5 + 56 * 17
// = 957.
IndexBytes::IndexBytes(std::vector<uint8_t> bytes, int keyLength)
    : bytes_(std::move(bytes)),
      keyLength_(keyLength),
      pageLength_(5 + 56 * static_cast<size_t>(keyLength + 9)) {
  if (bytes_.size() < 14) ADD_FAILURE() << "index file of " << bytes_.size() << " bytes";
  // Padding to 14 bytes keeps the header getters inside the vector even after the failure above.
  bytes_.resize(std::max<size_t>(bytes_.size(), 14));
}

int32_t IndexBytes::Int32(size_t at) const {
  uint32_t v = 0;
  // The low byte comes first in the file: 01 02 00 00 reads as 513.
  for (int i = 3; i >= 0; --i) v = v << 8 | bytes_[at + i];
  return static_cast<int32_t>(v);
}

ReadPage IndexBytes::Page(int32_t number) const {
  ReadPage page;
  const size_t start = static_cast<size_t>(number) * pageLength_;
  // Page n starts at n * pageLength_, so number 0 would be the header's own stretch of the file.
  if (number < 1 || start + pageLength_ > bytes_.size()) {
    ADD_FAILURE() << "page " << number << " lies outside a file of " << bytes_.size() << " bytes";
    return page;
  }
  page.ItemCount = bytes_[start];
  page.FirstChild = Int32(start + 1);
  for (int i = 0; i < std::min(page.ItemCount, 56); ++i) {
    const size_t slot = start + 5 + static_cast<size_t>(i) * (keyLength_ + 9);
    ReadItem item;
    item.RecordNumber = Int32(slot);
    item.ChildPage = Int32(slot + 4);
    item.KeyLength = bytes_[slot + 8];
    const auto* key = reinterpret_cast<const char*>(&bytes_[slot + 9]);
    item.Key.assign(key, std::min(item.KeyLength, keyLength_));
    page.Items.push_back(std::move(item));
  }
  return page;
}

namespace {

void WalkSubtree(const IndexBytes& index, int32_t number, int depth, Walk& walk) {
  if (number == 0) return;
  if (walk.ItemCounts.count(number)) {
    ++walk.RepeatedPages;  // a cycle or a shared page: do not follow it again
    return;
  }
  const ReadPage page = index.Page(number);
  walk.ItemCounts[number] = page.ItemCount;
  bool leaf = page.FirstChild == 0;
  WalkSubtree(index, page.FirstChild, depth + 1, walk);
  for (const ReadItem& item : page.Items) {
    walk.Entries.emplace_back(item.Key, item.RecordNumber);
    leaf = leaf && item.ChildPage == 0;
    WalkSubtree(index, item.ChildPage, depth + 1, walk);
  }
  if (leaf) walk.LeafDepths.insert(depth);
}

}  // namespace

Walk WalkInOrder(const IndexBytes& index) {
  Walk walk;
  WalkSubtree(index, index.RootPage(), 1, walk);
  return walk;
}

}  // namespace fixture_test
