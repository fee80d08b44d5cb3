#include "store/page_cache.h"

#include <cstring>
#include <new>

#include "store/status.h"
#include "store/store_codes.h"

namespace store {
namespace {

struct Cache {
  PageBuffer Buffers[PageCacheSize];          // buffer n is Buffers[n - 1]
  uint16_t RecencyList[PageCacheSize];        // least recently used first
  uint8_t Record[IndexRecordLength(MaxKeyLength)];  // a page as read, before unpacking
};

static_assert(sizeof(Cache) == kPageCacheBytes);

Cache* PageCache = nullptr;
uint64_t PageReads = 0;

[[noreturn]] void Damaged(KeyIndex& index, int32_t pageNumber, StoreCode code) {
  internal::SetStoreIoCode(code);
  CheckStoreIo(index, pageNumber);
  __builtin_unreachable();
}

// Whether buffer b holds a page on the cursor path of the index being
// walked: the walk comes back to those pages when it climbs.
bool OnCursorPath(const PageBuffer& b, const KeyIndex& index) {
  if (b.Owner != &index) return false;
  for (int level = 0; level < index.CursorDepth && level < MaxTreeDepth; ++level) {
    if (index.CursorPath[level].PageNumber == b.PageNumber) return true;
  }
  return false;
}

// The buffer a miss reuses: the least recently used one, passing over the
// (at most three) that hold the fetching index's cursor path. Without that,
// the 57 leaves below one second-level page of a full tree would push the
// root out of the 29 buffers, and the walk would read it again for every
// second-level page.
int Victim(const KeyIndex& index) {
  for (int position = 0; position < PageCacheSize; ++position) {
    const int n = PageCache->RecencyList[position];
    if (!OnCursorPath(PageCache->Buffers[n - 1], index)) return n;
  }
  return PageCache->RecencyList[0];
}

// Moves buffer n (1..29) to the most recently used end.
void MarkBufferRecent(int bufferNumber) {
  uint16_t* list = PageCache->RecencyList;
  int j = PageCacheSize - 1;
  for (int p = 0; p < PageCacheSize - 1; ++p) {
    if (list[p] == bufferNumber) {
      j = p;
      break;
    }
  }
  std::memmove(list + j, list + j + 1, (PageCacheSize - 1 - j) * sizeof *list);
  list[PageCacheSize - 1] = static_cast<uint16_t>(bufferNumber);
}

// Converts one page record of key length K (raw) into page. The key is
// copied at a length the compiler knows: a copy of a length known only at
// run time is a string move, whose start-up costs more than the eight or
// nine bytes it moves, 56 times a page.
template <int K>
void UnpackItems(IndexPage& page, const format::PageRecord& raw, int keyLength) {
  const size_t length = K != 0 ? static_cast<size_t>(K) : static_cast<size_t>(keyLength);
  for (int i = 1; i <= PageItemCapacity; ++i) {
    PageItem& item = page.Items[i - 1];
    item.RecordNumber = raw.RecordNumber(i);
    item.ChildPage = raw.ChildPage(i);
    item.Key.Length = raw.KeyLengthByte(i);
    std::memcpy(item.Key.Text, raw.KeyBytes(i), length);
  }
}

// Converts one page record of key length k (raw, L bytes) into buffer's page.
void UnpackIndexPage(PageBuffer& buffer, const uint8_t* record, int keyLength) {
  IndexPage& page = buffer.Page;
  const format::PageRecord raw(record, keyLength);
  page.ItemCount = raw.ItemCount();
  page.FirstChild = raw.FirstChild();
  // The key lengths of the three indexes (type, code, description).
  switch (keyLength) {
    case 8: return UnpackItems<8>(page, raw, keyLength);
    case 9: return UnpackItems<9>(page, raw, keyLength);
    case 30: return UnpackItems<30>(page, raw, keyLength);
    default: return UnpackItems<0>(page, raw, keyLength);
  }
}

// The page, when the most recently used buffer holds it. A walk asks again
// and again for the page it asked for last, once for each item of a leaf
// (and its read-ahead once more): that buffer is the most recent one already.
const IndexPage* LatestPage(const KeyIndex& index, int32_t pageNumber) {
  const PageBuffer& latest = PageCache->Buffers[PageCache->RecencyList[PageCacheSize - 1] - 1];
  return latest.Owner == &index && latest.PageNumber == pageNumber ? &latest.Page : nullptr;
}

}  // namespace

bool SetUpPageCache() {
  if (PageCache == nullptr) PageCache = new (std::nothrow) Cache;
  if (PageCache == nullptr) return false;
  std::memset(static_cast<void*>(PageCache), 0, sizeof *PageCache);
  for (int i = 0; i < PageCacheSize; ++i) PageCache->RecencyList[i] = static_cast<uint16_t>(i + 1);
  return true;
}

const IndexPage& FetchIndexPage(KeyIndex& index, int32_t pageNumber) {
  // Page numbers travel as 16-bit values: one outside 1..32767 would wrap
  // round to another page, so it is refused before it is used.
  if (pageNumber < 1 || pageNumber > kMaxPageNumber) Damaged(index, pageNumber, kPageNumberOutOfRange);

  if (const IndexPage* latest = LatestPage(index, pageNumber)) return *latest;

  int found = CachedBuffer(index, pageNumber);

  if (found == 0) {
    if (pageNumber >= index.RecordCount) Damaged(index, pageNumber, kPageBeyondEnd);
    found = Victim(index);
    PageBuffer& b = PageCache->Buffers[found - 1];
    b.Owner = nullptr;  // its old page is dropped whatever happens next
    ReadRecordAt(index, pageNumber, PageCache->Record);
    ++PageReads;
    const format::PageCheck check = format::CheckPageRecord({PageCache->Record, index.KeyLength}, index.KeyLength);
    if (check.Fault == format::PageFault::kItemCountTooLarge) Damaged(index, pageNumber, kPageItemCountTooLarge);
    if (check.Fault == format::PageFault::kKeyLengthTooLarge) Damaged(index, pageNumber, kKeyLengthTooLarge);
    UnpackIndexPage(b, PageCache->Record, index.KeyLength);
    b.Owner = &index;
    b.PageNumber = pageNumber;
  }

  MarkBufferRecent(found);
  return PageCache->Buffers[found - 1].Page;
}

const IndexPage* CachedIndexPage(const KeyIndex& index, int32_t pageNumber) {
  if (const IndexPage* latest = LatestPage(index, pageNumber)) return latest;
  const int found = CachedBuffer(index, pageNumber);
  return found == 0 ? nullptr : &PageCache->Buffers[found - 1].Page;
}

void ReleaseIndexPages(KeyIndex& index) {
  for (PageBuffer& b : PageCache->Buffers) {
    if (b.Owner == &index) b.Owner = nullptr;
  }
  index.RootPage = index.TreeRoot;
}

int CachedBuffer(const KeyIndex& index, int32_t pageNumber) {
  for (int n = 1; n <= PageCacheSize; ++n) {
    const PageBuffer& b = PageCache->Buffers[n - 1];
    if (b.Owner == &index && b.PageNumber == pageNumber) return n;
  }
  return 0;
}

int RecencyAt(int position) { return PageCache->RecencyList[position - 1]; }

uint64_t IndexPageReads() { return PageReads; }

}  // namespace store
