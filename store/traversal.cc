#include "store/traversal.h"

#include <algorithm>
#include <cstring>

#include "store/page_cache.h"
#include "store/status.h"
#include "store/store_codes.h"

namespace store {

void ResetKeyCursor(KeyIndex& index) { index.CursorDepth = 0; }

int RecordsAheadOnLeaf(const KeyIndex& index, int32_t* records, int max) {
  if (index.CursorDepth < 1 || index.CursorDepth > MaxTreeDepth) return 0;
  const CursorStep& step = index.CursorPath[index.CursorDepth - 1];
  if (step.ItemIndex != 1) return 0;
  const IndexPage* page = CachedIndexPage(index, step.PageNumber);
  if (page == nullptr || page->FirstChild != 0) return 0;
  int n = 0;
  for (int i = 2; i <= page->ItemCount && n < max; ++i) records[n++] = page->Item(i).RecordNumber;
  return n;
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
