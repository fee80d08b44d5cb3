/*
 * Exercises the page cache that all open indexes share: which buffer a fetch uses, when it reads
 * the file, and how a raw page becomes an IndexPage. Each test writes an index file with the
 * fixture writer, opens it through a KeyIndex handle, fetches pages by number, then looks at the
 * buffers with CachedBuffer and RecencyAt or at the read counter. The expected buffer numbers hold
 * only if the cache is empty when a test starts, and they depend on the exact order of the
 * fetches.
 */
#include "store/page_cache.h"

#include <string>
#include <vector>

#include "store/key_index.h"
#include "store/status.h"
#include "store/store_codes.h"
#include "tests/support/store_fixture.h"
#include "tools/fixture/index_file.h"

namespace store {
namespace {

// An index of `count` leaf pages; page p holds one item naming record 10 * p.
void WritePages(const std::string& path, int keyLength, int count) {
  std::vector<fixture::IndexPage> pages;
  // With no count given, the writer stores the real number of items. Page 2 thus holds one item,
  // record 20 with key "k2" and no child page.
  for (int p = 1; p <= count; ++p) pages.push_back({p, std::nullopt, 0, {{10 * p, 0, "k" + std::to_string(p)}}});
  fixture::WriteIndexFile(path, keyLength, pages);
}

class PageCacheTest : public testing_support::StoreTest {
 protected:
  // The file must have been written first, since opening never creates one.
  void Open(KeyIndex& handle, const std::string& path, int keyLength = 9) {
    OpenKeyIndex(handle, path, static_cast<uint8_t>(keyLength), true);
    ASSERT_TRUE(StoreOk());
  }
  KeyIndex index_{};
  KeyIndex other_{};
};

TEST_F(PageCacheTest, AFetchThatFindsItsPageReadsNothing) {
  WritePages("codex.idx", 9, 3);
  Open(index_, "codex.idx");
  // The counter keeps running, so tests compare differences; taking it after the open leaves just
  // the fetches.
  const uint64_t before = IndexPageReads();
  EXPECT_EQ(FetchIndexPage(index_, 2).Item(1).RecordNumber, 20);
  EXPECT_EQ(FetchIndexPage(index_, 2).Item(1).RecordNumber, 20);
  EXPECT_EQ(IndexPageReads() - before, 1u);
}

TEST_F(PageCacheTest, BuffersAreReusedLeastRecentlyUsedFirst) {
  WritePages("codex.idx", 9, 40);
  Open(index_, "codex.idx");
  // There are 29 buffers, so these fetches fill the cache without reusing one.
  for (int p = 1; p <= 29; ++p) FetchIndexPage(index_, p);
  for (int p = 1; p <= 29; ++p) {
    EXPECT_EQ(CachedBuffer(index_, p), p) << "distinct fetches fill buffers in order";
    EXPECT_EQ(RecencyAt(p), p);
  }

  FetchIndexPage(index_, 1);   // page 1 becomes the most recent
  FetchIndexPage(index_, 30);  // so page 2's buffer is the one reused
  EXPECT_EQ(CachedBuffer(index_, 30), 2);
  EXPECT_EQ(CachedBuffer(index_, 2), 0);
  EXPECT_EQ(CachedBuffer(index_, 1), 1);
  FetchIndexPage(index_, 31);
  EXPECT_EQ(CachedBuffer(index_, 31), 3);
  // RecencyAt(1) is the next buffer to be reused. Buffers 4 to 29 fill places 1 to 26, followed by
  // buffer 1 (page 1, fetched again), 2 (now page 30) and 3 (now page 31).
  EXPECT_EQ(RecencyAt(1), 4);
  EXPECT_EQ(RecencyAt(27), 1);
  EXPECT_EQ(RecencyAt(28), 2);
  EXPECT_EQ(RecencyAt(29), 3);
}

TEST_F(PageCacheTest, AMissPassesOverTheFetchingIndexsCursorPath) {
  // While a walk reads the leaves below a page, the pages above them must
  // stay: the walk climbs back through them.
  WritePages("codex.idx", 9, 40);
  Open(index_, "codex.idx");
  for (int p = 1; p <= 29; ++p) FetchIndexPage(index_, p);
  // Pages 1 and 2 are the least recently used and would be replaced first; putting them on the
  // path makes the miss skip to buffer 3. Only the first CursorDepth entries are set here.
  index_.CursorDepth = 2;
  index_.CursorPath[0] = {1, 3};
  index_.CursorPath[1] = {2, 0};
  FetchIndexPage(index_, 30);
  EXPECT_EQ(CachedBuffer(index_, 30), 3) << "buffers 1 and 2 hold the path";
  EXPECT_EQ(CachedBuffer(index_, 1), 1);
  EXPECT_EQ(CachedBuffer(index_, 2), 2);

  // Another index's miss takes the least recently used buffer as ever.
  WritePages("other.idx", 9, 3);
  Open(other_, "other.idx");
  // Buffer 1 is still the oldest and is taken although it holds a page on index_'s path: a miss
  // respects only the path of the index it was made for.
  FetchIndexPage(other_, 1);
  EXPECT_EQ(CachedBuffer(other_, 1), 1);
}

TEST_F(PageCacheTest, IndexesNeverSharePages) {
  WritePages("codex.idx", 9, 6);
  WritePages("copy.idx", 9, 6);
  Open(index_, "codex.idx");
  Open(other_, "copy.idx");
  // Both files have a page 5, so a lookup by page number alone would hand the second index the
  // first one's page.
  FetchIndexPage(index_, 5);
  FetchIndexPage(other_, 5);
  EXPECT_EQ(CachedBuffer(index_, 5), 1);
  EXPECT_EQ(CachedBuffer(other_, 5), 2);

  // After a close the buffers are free, and reopening reads the page again.
  CloseKeyIndex(index_);
  EXPECT_EQ(CachedBuffer(index_, 5), 0);
  Open(index_, "codex.idx");
  const uint64_t before = IndexPageReads();
  FetchIndexPage(index_, 5);
  EXPECT_EQ(IndexPageReads() - before, 1u);
}

TEST_F(PageCacheTest, PagesOfEveryKeyLengthUnpackToTheSameForm) {
  for (int k : {0, 8, 9, 30}) {
    SCOPED_TRACE(k);
    // The negative first child shows that the sign survives unpacking.
    fixture::IndexPage page{1, std::nullopt, -7, {}};
    // 56 items fill a page completely, so the last slot is checked too.
    for (int i = 1; i <= 56; ++i) {
      // Key lengths cycle from 0 to k: with k = 8, item 8 has a full key of 8 characters and item
      // 9 an empty one. With k = 0 every key is empty.
      std::string key = std::string(static_cast<size_t>(k), static_cast<char>('A' + i % 26)).substr(0, i % (k + 1));
      // Odd items have no child and even ones have 500 + i, so an item read from the wrong offset
      // shows up in at least one field.
      page.Items.push_back({1000 + i, i % 2 ? 0 : 500 + i, key});
    }
    const std::string path = "k" + std::to_string(k) + ".idx";
    fixture::WriteIndexFile(path, k, std::span(&page, 1));
    KeyIndex idx{};
    Open(idx, path, k);
    const IndexPage& got = FetchIndexPage(idx, 1);
    EXPECT_EQ(got.ItemCount, 56);
    EXPECT_EQ(got.FirstChild, -7);
    for (int i = 1; i <= 56; ++i) {
      EXPECT_EQ(got.Item(i).RecordNumber, page.Items[i - 1].RecordNumber);
      EXPECT_EQ(got.Item(i).ChildPage, page.Items[i - 1].ChildPage);
      EXPECT_EQ(got.Item(i).Key.View(), page.Items[i - 1].Key);
    }
    CloseKeyIndex(idx);
  }
}

TEST_F(PageCacheTest, DamagedPagesEndTheProgram) {
  // The second field overrides the stored item count, and an item's fourth its key length byte.
  // Counts of 57 and 255 exceed the 56 a page can hold; a length of 200 exceeds the key length of
  // 9.
  std::vector<fixture::IndexPage> pages = {
      {1, 57, 0, {{1, 0, "a"}}},
      {2, 255, 0, {}},
      {3, std::nullopt, 0, {{1, 0, "a"}, {2, 0, "bad", 200}}},
      // A wild length byte beyond the items in use is never looked at.
      {4, 1, 0, {{1, 0, "a"}, {2, 0, "bad", 200}}},
  };
  fixture::WriteIndexFile("codex.idx", 9, pages);
  Open(index_, "codex.idx");
  EXPECT_FATAL(FetchIndexPage(index_, 1), kPageItemCountTooLarge, "codex.idx", 1);
  EXPECT_FATAL(FetchIndexPage(index_, 2), kPageItemCountTooLarge, "codex.idx", 2);
  EXPECT_FATAL(FetchIndexPage(index_, 3), kKeyLengthTooLarge, "codex.idx", 3);
  EXPECT_EQ(FetchIndexPage(index_, 4).ItemCount, 1);
  // The file ends at page 4, so 5 is a valid number with no page behind it, unlike the numbers
  // below, which are refused for their range.
  EXPECT_FATAL(FetchIndexPage(index_, 5), kPageBeyondEnd, "codex.idx", 5);
  EXPECT_FATAL(FetchIndexPage(index_, 0), kPageNumberOutOfRange, "codex.idx", 0);
  EXPECT_FATAL(FetchIndexPage(index_, -1), kPageNumberOutOfRange, "codex.idx", -1);
  EXPECT_FATAL(FetchIndexPage(index_, 32768), kPageNumberOutOfRange, "codex.idx", 32768);
  // 65540 is 65536 + 4: cut to 16 bits it would name page 4, which is readable, so the range must
  // be tested on the full number.
  EXPECT_FATAL(FetchIndexPage(index_, 65540), kPageNumberOutOfRange, "codex.idx", 65540);
}

}  // namespace
}  // namespace store
