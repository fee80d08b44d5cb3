// The page cache: 29 page buffers shared by every open index.
//
// A page is found by a linear scan of the buffers for its owner (the index
// handle's address) and page number; a miss reuses the least recently used
// buffer, whichever index it belonged to, even when another is free, except
// that the pages on the fetching index's cursor path are passed over: a walk
// then reads every page of its index once. Pages
// are unpacked on read into one item form with key capacity 30, so item i of
// any index is reached by position alone. Pages are never changed in memory,
// so nothing is ever written back.
//
// A page that breaks the format ends the program through the fatal report
// with the index's name and the page number: a number outside 1..32767
// (1008), past the end of the file (1009), more than 56 items (1006), a used
// item whose key length byte exceeds the key length (1010).
#pragma once

#include <cstddef>
#include <cstdint>

#include "store/counted_string.h"
#include "store/key_index.h"

namespace store {

// The bytes StartStore allocates for the cache: 29 unpacked pages of 2,264
// bytes each, the recency list, and one page record as read (2,189 bytes).
inline constexpr size_t kPageCacheBytes = 67904;


struct PageItem {
  int32_t RecordNumber;
  int32_t ChildPage;
  CountedString<MaxKeyLength> Key;
};

struct IndexPage {
  uint8_t ItemCount;
  int32_t FirstChild;
  PageItem Items[PageItemCapacity];  // Items[i - 1] is item i

  const PageItem& Item(int i) const { return Items[i - 1]; }
};

struct PageBuffer {
  IndexPage Page;
  const KeyIndex* Owner;  // nullptr when free
  int32_t PageNumber;
};

// Allocates the buffers on first use and clears them: no owners, recency
// order 1..29. False when memory is short.
bool SetUpPageCache();

// The page with that number of that index, from the cache or read from the
// file. The reference stays valid until the next fetch.
const IndexPage& FetchIndexPage(KeyIndex& index, int32_t pageNumber);

// The page if the cache holds it, nullptr otherwise: reads nothing and
// leaves the recency order as it is.
const IndexPage* CachedIndexPage(const KeyIndex& index, int32_t pageNumber);

// Frees the index's buffers (they keep their bytes and recency place but
// never match again) and sets RootPage := TreeRoot.
void ReleaseIndexPages(KeyIndex& index);

// --- Inspection, for tests and benchmarks.
// The buffer (1..29) holding that page of that index, 0 when none.
int CachedBuffer(const KeyIndex& index, int32_t pageNumber);
// Buffer number at position 1..29 of the recency order (1 = next reused).
int RecencyAt(int position);
// Page records read from index files since start.
uint64_t IndexPageReads();

}  // namespace store
