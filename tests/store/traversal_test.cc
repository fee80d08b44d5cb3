/*
 * Writes small index files to disk, opens them and walks them with NextKeyEntry, checking the
 * order of the entries, the cursor left behind, the pages read and the end of the walk. The
 * position lives in the KeyIndex handle, so one call continues where the last one on that handle
 * stopped. Success is told by the store-wide StoreOk, which has to be asked before another store
 * call changes it. Hand-made pages serve where exact page numbers or damage matter, and
 * WriteIndexTree builds the larger trees. The parameterised test also checks RecordAhead against
 * the entries that really follow.
 */
#include "store/traversal.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/key_index.h"
#include "store/page_cache.h"
#include "store/status.h"
#include "store/store_codes.h"
#include "tests/support/named_case.h"
#include "tests/support/store_fixture.h"
#include "tools/fixture/index_file.h"
#include "tools/fixture/index_tree.h"

namespace store {
namespace {

using testing_support::PrintTo;

using Walked = std::vector<std::pair<int32_t, std::string>>;

class TraversalTest : public testing_support::StoreTest {
 protected:
  void Open(KeyIndex& handle, const std::string& path, int keyLength) {
    OpenKeyIndex(handle, path, static_cast<uint8_t>(keyLength), true);
    ASSERT_TRUE(StoreOk());
  }

  // Every entry from the cursor to the end of the walk.
  Walked WalkToEnd(KeyIndex& handle) {
    // An ordinary end of the walk and a soft failure both return what was gathered so far. A fatal
    // error does not come back here, which is what the damaged trees rely on.
    Walked out;
    int32_t record = 0;
    CountedString<30> key;
    for (;;) {
      NextKeyEntry(handle, record, key);
      if (!StoreOk()) return out;
      out.emplace_back(record, std::string(key.View()));
    }
  }

  // The tree of the worked example: root P (pages numbered out of order on
  // purpose) with FirstChild A and items r1 -> B, r2 -> C; leaves A {a1, a2},
  // B {b1}, C {c1, c2}.
  void WriteExample(const std::string& path) {
    // A page lists its number, its FirstChild and its items, and an item lists record, child page
    // and key. Child 0 means there is none, so pages 1, 4 and 2 are leaves. Page 3 being the root
    // shows that the walk starts from the header's RootPage and not from the lowest page number.
    const int p = 3, a = 1, b = 4, c = 2;
    std::vector<fixture::IndexPage> pages = {
        {p, std::nullopt, a, {{101, b, "r1"}, {102, c, "r2"}}},
        {a, std::nullopt, 0, {{1, 0, "a1"}, {2, 0, "a2"}}},
        {b, std::nullopt, 0, {{11, 0, "b1"}}},
        {c, std::nullopt, 0, {{21, 0, "c1"}, {22, 0, "c2"}}},
    };
    fixture::HeaderFields header;
    header.RootPage = p;
    fixture::WriteIndexFile(path, 8, pages, header);
  }

  KeyIndex index_{};
};

// Item 0 in a step stands for FirstChild, and item i for the entry i and the child behind it. An
// inner entry comes before its own subtree: r1 leaves the path at {3,1} alone, and the next call
// goes down to page 4 for b1, giving {3,1},{4,1}. Once page 4 is finished the path shrinks to
// {3,2} for r2.
TEST_F(TraversalTest, WorkedExample) {
  WriteExample("typex.idx");
  Open(index_, "typex.idx", 8);
  // Cursor path after each call: (page, item) per level.
  const std::vector<std::pair<std::string, std::vector<CursorStep>>> expected = {
      {"a1", {{3, 0}, {1, 1}}}, {"a2", {{3, 0}, {1, 2}}}, {"r1", {{3, 1}}},         {"b1", {{3, 1}, {4, 1}}},
      {"r2", {{3, 2}}},         {"c1", {{3, 2}, {2, 1}}}, {"c2", {{3, 2}, {2, 2}}},
  };
  int32_t record = -5;
  CountedString<8> key;
  // The second round runs without reopening the file, so it passes only if the end of the first
  // put the cursor back to the start.
  for (int round = 0; round < 2; ++round) {
    for (const auto& [name, path] : expected) {
      SCOPED_TRACE(name);
      NextKeyEntry(index_, record, key);
      ASSERT_TRUE(StoreOk());
      EXPECT_EQ(key.View(), name);
      ASSERT_EQ(index_.CursorDepth, static_cast<int32_t>(path.size()));
      for (size_t d = 0; d < path.size(); ++d) {
        EXPECT_EQ(index_.CursorPath[d].PageNumber, path[d].PageNumber);
        EXPECT_EQ(index_.CursorPath[d].ItemIndex, path[d].ItemIndex);
      }
    }
    // The end: outputs untouched, cursor reset, and the next call starts over.
    NextKeyEntry(index_, record, key);
    EXPECT_FALSE(StoreOk());
    EXPECT_EQ(record, 22);
    EXPECT_EQ(key.View(), "c2");
    EXPECT_EQ(index_.CursorDepth, 0);
  }
}

// Two kinds of empty index: one just created, which is known to be empty without reading a page,
// and one whose header names a root page that holds nothing. The values 77 and "old" are set
// beforehand to show that a failed call leaves its outputs alone.
TEST_F(TraversalTest, EmptyIndexesEndAtOnce) {
  CreateKeyIndex(index_, "empty.idx", 9, true);
  CloseKeyIndex(index_);
  Open(index_, "empty.idx", 9);
  const uint64_t before = IndexPageReads();
  int32_t record = 77;
  CountedString<9> key;
  key.Assign("old");
  NextKeyEntry(index_, record, key);
  EXPECT_FALSE(StoreOk());
  EXPECT_EQ(record, 77);
  EXPECT_EQ(key.View(), "old");
  EXPECT_EQ(IndexPageReads(), before) << "an empty index reads no page";

  // A root page with no items and no child is empty as well.
  std::vector<fixture::IndexPage> pages = {{1, std::nullopt, 0, {}}};
  fixture::HeaderFields header;
  header.RootPage = 1;
  fixture::WriteIndexFile("hollow.idx", 9, pages, header);
  KeyIndex hollow{};
  Open(hollow, "hollow.idx", 9);
  NextKeyEntry(hollow, record, key);
  EXPECT_FALSE(StoreOk());
  EXPECT_EQ(record, 77);
}

TEST_F(TraversalTest, TwoIndexesWalkedInAlternation) {
  WriteExample("one.idx");
  std::vector<fixture::Entry> entries;
  // In byte order "e10" would come before "e2", yet the walk must return 0 to 299 as given: it
  // follows the tree and not the order of the keys.
  for (int i = 0; i < 300; ++i) entries.push_back({"e" + std::to_string(i), i});
  fixture::TreeOptions options;
  options.MaxItems = 10;
  fixture::WriteIndexTree("two.idx", 30, entries, options);

  KeyIndex two{};
  Open(index_, "one.idx", 8);
  Open(two, "two.idx", 30);
  Walked first, second;
  int32_t record;
  CountedString<30> key;
  // The indexes hold 7 and 300 entries, so one ends long before the other. A finished walk must
  // not be called again, since the next call would start it over and add its entries a second
  // time.
  for (bool more1 = true, more2 = true; more1 || more2;) {
    if (more1) {
      NextKeyEntry(index_, record, key);
      more1 = StoreOk();
      if (more1) first.emplace_back(record, std::string(key.View()));
    }
    if (more2) {
      NextKeyEntry(two, record, key);
      more2 = StoreOk();
      if (more2) second.emplace_back(record, std::string(key.View()));
    }
  }
  EXPECT_EQ(first, (Walked{{1, "a1"}, {2, "a2"}, {101, "r1"}, {11, "b1"}, {102, "r2"}, {21, "c1"}, {22, "c2"}}));
  ASSERT_EQ(second.size(), 300u);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(second[i], std::make_pair(i, "e" + std::to_string(i)));
}

// One shape of tree for the parameterised walk. MaxItems limits the items of a page, and with
// EqualKeys all keys are "SAME", so that only the record numbers tell the entries apart.
struct TreeCase {
  const char* Name;
  int Entries;
  int Depth;
  int MaxItems;
  fixture::Spread Spread;
  bool Balanced;
  fixture::PageOrder Order;
  bool EqualKeys;
};

class BuiltTreeWalk : public TraversalTest, public ::testing::WithParamInterface<TreeCase> {};

// Every entry comes back once, in tree order, and every page is read from
// its file exactly once per walk. A record named ahead at a distance is the
// one the walk returns that many entries later; and in a balanced tree it is
// named everywhere but near the climb past a finished page: at most
// distance + 1 entries for each inner page.
TEST_P(BuiltTreeWalk, YieldsEveryEntryInOrderReadingEachPageOnce) {
  const TreeCase& c = GetParam();
  std::vector<fixture::Entry> entries;
  entries.reserve(static_cast<size_t>(c.Entries));
  // Counting from 1000000 keeps the keys at seven digits, so their byte order is also their number
  // order. Record numbers 2i+1 are odd and thus never 0, which RecordAhead returns when it names
  // nothing.
  for (int i = 0; i < c.Entries; ++i)
    entries.push_back({c.EqualKeys ? std::string("SAME") : std::to_string(1000000 + i), 2 * i + 1});
  fixture::TreeOptions options;
  options.Depth = c.Depth;
  options.MaxItems = c.MaxItems;
  options.Fill = c.Spread;
  options.Balanced = c.Balanced;
  options.Order = c.Order;
  options.Seed = 42;
  const fixture::TreeShape shape = fixture::WriteIndexTree("tree.idx", 9, entries, options);
  Open(index_, "tree.idx", 9);

  for (int round = 0; round < 2; ++round) {
    const uint64_t before = IndexPageReads();
    int32_t record = 0;
    CountedString<9> key;
    int n = 0;
    constexpr int kDistances[] = {1, 6, 28, kMaxRecordDistance};
    int unnamed[std::size(kDistances)] = {};
    std::set<int32_t> innerPages;
    for (;; ++n) {
      NextKeyEntry(index_, record, key);
      if (!StoreOk()) break;
      // Stops a walk that yields too much before entries[n] is read past its end.
      ASSERT_LT(n, c.Entries);
      ASSERT_EQ(record, entries[n].RecordNumber);
      ASSERT_EQ(key.View(), entries[n].Key);
      const int32_t page = index_.CursorPath[index_.CursorDepth - 1].PageNumber;
      // The cursor's deepest step is the page of the entry just returned. A page with a FirstChild
      // is an inner one, and the set counts it once however many of its items go by.
      if (CachedIndexPage(index_, page)->FirstChild != 0) innerPages.insert(page);
      for (size_t d = 0; d < std::size(kDistances); ++d) {
        const int distance = kDistances[d];
        const int32_t named = RecordAhead(index_, distance);
        const bool comes = n + distance < c.Entries;
        if (named != 0) {
          ASSERT_TRUE(comes) << "named at entry " << n << ", " << distance << " ahead, past the end";
          ASSERT_EQ(named, entries[static_cast<size_t>(n + distance)].RecordNumber)
              << "named at entry " << n << ", " << distance << " ahead";
        } else if (comes) {
          // Naming nothing is allowed even when such an entry comes, but it is counted for the
          // limit below; naming a wrong record fails at once.
          ++unnamed[d];
        }
      }
    }
    EXPECT_EQ(n, c.Entries);
    // After the end there is no current entry to look ahead from.
    EXPECT_EQ(RecordAhead(index_, 1), 0);
    if (round == 0 && c.Balanced) {
      for (size_t d = 0; d < std::size(kDistances); ++d) {
        // Farther than the next leaf holds, the walk cannot tell.
        if (kDistances[d] > shape.FewestItems) continue;
        // With one inner page and a distance of 6, at most 7 entries of the whole walk may go
        // unnamed.
        EXPECT_LE(unnamed[d], (kDistances[d] + 1) * static_cast<int>(innerPages.size()))
            << kDistances[d] << " ahead";
      }
    }
    // Only the first walk starts with none of this tree's pages read, so only there must the reads
    // equal the page count.
    if (round == 0) {
      EXPECT_EQ(IndexPageReads() - before, static_cast<uint64_t>(shape.PageCount));
    }
  }
}

using fixture::PageOrder;
using fixture::Spread;
// Full trees of d levels with m items a page hold (m+1)^d - 1 entries: 57^2 - 1 = 3248, 57^3 - 1 =
// 185192, and 2^3 - 1 = 7 with single-item pages.
INSTANTIATE_TEST_SUITE_P(
    Trees, BuiltTreeWalk,
    ::testing::Values(TreeCase{"OneEntry", 1, 1, 56, Spread::kPacked, true, PageOrder::kSequential, false},
                      TreeCase{"FullRoot", 56, 1, 56, Spread::kPacked, true, PageOrder::kSequential, false},
                      TreeCase{"TwoLevelsThin", 3, 2, 56, Spread::kEven, true, PageOrder::kReversed, false},
                      TreeCase{"TwoLevelsFull", 3248, 2, 56, Spread::kPacked, true, PageOrder::kShuffled, false},
                      TreeCase{"ThreeLevelsNearlyEmpty", 7, 3, 1, Spread::kEven, true, PageOrder::kShuffled, false},
                      TreeCase{"ThreeLevelsHalf", 20000, 3, 56, Spread::kEven, true, PageOrder::kShuffled, false},
                      TreeCase{"Unbalanced", 100, 3, 12, Spread::kPacked, false, PageOrder::kReversed, false},
                      TreeCase{"EqualKeys", 999, 3, 9, Spread::kEven, true, PageOrder::kSequential, true},
                      TreeCase{"Largest", 185192, 3, 56, Spread::kPacked, true, PageOrder::kShuffled, false}),
    testing_support::CaseName());

TEST_F(TraversalTest, DamagedTreesEndTheWalk) {
  std::vector<fixture::Entry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({std::to_string(i), i});
  fixture::TreeOptions deep;
  deep.Depth = 4;
  deep.MaxItems = 1;
  deep.Fill = fixture::Spread::kEven;
  // Single-item pages on four full levels take 2^4 - 1 = 15 entries, hence the span over the first
  // 15 of the 20.
  const fixture::TreeShape shape = fixture::WriteIndexTree("deep.idx", 9, std::span(entries.data(), 15), deep);
  ASSERT_EQ(shape.Depth, 4);
  Open(index_, "deep.idx", 9);
  int32_t record;
  CountedString<9> key;
  // The first descent meets the fourth level: root 1, then 2, 3, 4.
  EXPECT_FATAL(NextKeyEntry(index_, record, key), kTreeTooDeep, "deep.idx", 4);

  // Record is the page number the report must name. A cycle is caught by depth: pages 1, 2, 1 fill
  // three levels and the fourth would be 2. Page 65537 cut to 16 bits would be page 1, which
  // exists, so the range has to be checked on the full number.
  struct Case {
    const char* Name;
    int32_t Root;
    std::vector<fixture::IndexPage> Pages;
    uint16_t Code;
    int32_t Record;
  } cases[] = {
      {"page that is its own child", 1, {{1, std::nullopt, 1, {{1, 0, "a"}}}}, kTreeTooDeep, 1},
      {"cycle of two pages", 1, {{1, std::nullopt, 2, {{1, 0, "a"}}}, {2, std::nullopt, 1, {{2, 0, "b"}}}}, kTreeTooDeep, 2},
      {"child past the end", 1, {{1, std::nullopt, 0, {{1, 9, "a"}}}}, kPageBeyondEnd, 9},
      {"root past the end", 5, {{1, std::nullopt, 0, {{1, 0, "a"}}}}, kPageBeyondEnd, 5},
      {"child beyond 16 bits", 1, {{1, std::nullopt, 0, {{1, 65537, "a"}}}}, kPageNumberOutOfRange, 65537},
      {"negative root", -3, {{1, std::nullopt, 0, {{1, 0, "a"}}}}, kPageNumberOutOfRange, -3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StartStore();  // a fatal report leaves the cache as it was; each case starts afresh
    fixture::HeaderFields header;
    header.RootPage = c.Root;
    fixture::WriteIndexFile("bad.idx", 9, c.Pages, header);
    KeyIndex bad{};
    Open(bad, "bad.idx", 9);
    // The walk goes on past the first entry because a bad child behind an item is met only on the
    // call after that item: "a" comes back first, then page 9 is asked for.
    EXPECT_FATAL(WalkToEnd(bad), c.Code, "bad.idx", c.Record);
  }
}

}  // namespace
}  // namespace store
