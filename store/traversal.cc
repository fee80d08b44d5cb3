#include "store/traversal.h"

#include <algorithm>
#include <cstring>

#include "format/index_page.h"
#include "platform/file_view.h"
#include "store/page_cache.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {

void ResetKeyCursor(KeyIndex& index) {
  index.CursorDepth = 0;
  index.Ahead.Leaf = 0;
}

namespace {

// The records of the leaf that page `pageNumber` of the index is, as the
// file's mapping holds it, after those already in records[0..n); the new
// count. Nothing where the file has no mapping, or the page is no leaf.
int LeafRecordsInFile(const KeyIndex& index, int32_t pageNumber, int32_t* records, int n, int max) {
  uint8_t raw[format::kMaxIndexRecordLength];
  const size_t length = index.RecordLength;
  if (pageNumber <= 0 || length > sizeof raw ||
      !platform::CopyFromView(index.Mapped, static_cast<uint64_t>(pageNumber) * length, raw, length)) {
    return n;
  }
  const format::PageRecord page(raw, index.KeyLength);
  if (page.FirstChild() != 0) return n;
  const int count = std::min<int>(page.ItemCount(), PageItemCapacity);
  for (int i = 1; i <= count && n < max; ++i) records[n++] = page.RecordNumber(i);
  return n;
}

// Reads into index.Ahead what follows `leaf`, whose entry on the page above
// is `up`: that page's next entry and the records of the leaf below it.
void ReadLeafAhead(KeyIndex& index, int32_t leaf, const CursorStep& up) {
  LeafAhead& ahead = index.Ahead;
  ahead.Leaf = leaf;
  ahead.EntryPage = 0;
  ahead.Count = 0;
  const IndexPage* parent = CachedIndexPage(index, up.PageNumber);
  if (parent == nullptr || up.ItemIndex < 0 || up.ItemIndex >= parent->ItemCount) return;
  const PageItem& next = parent->Item(up.ItemIndex + 1);
  ahead.EntryPage = up.PageNumber;
  ahead.EntryItem = up.ItemIndex + 1;
  ahead.Records[0] = next.RecordNumber;
  ahead.Count = LeafRecordsInFile(index, next.ChildPage, ahead.Records, 1, PageItemCapacity + 1);
}

}  // namespace

int32_t RecordAhead(KeyIndex& index, int distance) {
  const int depth = index.CursorDepth;
  if (depth < 1 || depth > MaxTreeDepth || distance < 1 || distance > kMaxRecordDistance) return 0;
  const CursorStep& step = index.CursorPath[depth - 1];
  const LeafAhead& ahead = index.Ahead;
  // The entry between two leaves: what follows it was read at the leaf before.
  if (ahead.Leaf != 0 && ahead.EntryPage == step.PageNumber && ahead.EntryItem == step.ItemIndex) {
    return distance < ahead.Count ? ahead.Records[distance] : 0;
  }
  const IndexPage* leaf = CachedIndexPage(index, step.PageNumber);
  if (leaf == nullptr || leaf->FirstChild != 0 || step.ItemIndex < 1) return 0;
  const int target = step.ItemIndex + distance;
  if (target <= leaf->ItemCount) return leaf->Item(target).RecordNumber;
  if (depth < 2) return 0;
  if (ahead.Leaf != step.PageNumber) ReadLeafAhead(index, step.PageNumber, index.CursorPath[depth - 2]);
  const int k = target - leaf->ItemCount - 1;
  return k < ahead.Count ? ahead.Records[k] : 0;
}

namespace internal {

void NextKeyEntry(KeyIndex& index, int32_t& recordNumber, uint8_t* length, char* text, int capacity) {
  int depth = index.CursorDepth;
  CursorStep* path = index.CursorPath;  // level d is path[d - 1]

  // Where to go on from: the root, or the subtree after the entry returned last.
  int32_t next;
  const IndexPage* page = nullptr;
  if (depth == 0) {
    next = index.TreeRoot;
  } else {
    page = &FetchIndexPage(index, path[depth - 1].PageNumber);
    next = page->Item(path[depth - 1].ItemIndex).ChildPage;
  }

  // Down to the leftmost leaf of that subtree.
  while (next != 0) {
    if (depth == MaxTreeDepth) {
      SetStoreIoCode(kTreeTooDeep);
      CheckStoreIo(index, next);
    }
    // The path so far stays in the cache while the pages below are read.
    index.CursorDepth = depth;
    ++depth;
    path[depth - 1] = CursorStep{next, 0};
    page = &FetchIndexPage(index, next);
    next = page->FirstChild;
  }

  if (depth != 0) {
    // Up past exhausted pages, then one item on.
    while (path[depth - 1].ItemIndex == page->ItemCount && depth > 1) {
      --depth;
      page = &FetchIndexPage(index, path[depth - 1].PageNumber);
    }
    if (path[depth - 1].ItemIndex < page->ItemCount) {
      const PageItem& item = page->Item(++path[depth - 1].ItemIndex);
      recordNumber = item.RecordNumber;
      const int n = std::min<int>(item.Key.Length, capacity);
      std::memcpy(text, item.Key.Text, static_cast<size_t>(n));
      *length = static_cast<uint8_t>(n);
    } else {
      depth = 0;  // the root page is exhausted
    }
  }

  index.CursorDepth = depth;
  SetStoreOk(depth != 0);
}

}  // namespace internal
}  // namespace store
