/*
 * Checks the index tree writer by reading its files back through the independent reader. Each test
 * makes entries with MakeEntries, has WriteIndexTree write them into a scratch directory, and
 * compares the shape it returns, the header and an in-order walk with what the entries and options
 * call for. The table of shapes runs once for each page order, since page numbering must not
 * change what the walk finds. Further tests cover the fullest three-level tree, the shuffle seed,
 * header overrides and requests that must be refused.
 */
#include "tools/fixture/index_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/index_reader.h"
#include "tools/fixture/index_format.h"

namespace fixture {
namespace {

using fixture_test::IndexBytes;
using fixture_test::Walk;
using fixture_test::WalkInOrder;
using testing_support::PrintTo;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

// Keys that do not sort the way they are listed (the writer must keep the
// given order, not sort it), and record numbers unrelated to position.
std::vector<Entry> MakeEntries(int count, int keyLength) {
  // Stepping by 7919 modulo 1000003 makes the keys rise and then fall back: entry 126 has 0997794,
  // entry 127 has 0005710. The largest i used here is 185192, whose product 1466535448 still fits
  // an int. A keyLength below 7 cuts the keys, and at 0 just the record numbers tell entries
  // apart.
  std::vector<Entry> entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "%07d", (i * 7919) % 1000003);
    entries.push_back({std::string(key).substr(0, keyLength), 1000 + 3 * i});
  }
  return entries;
}

// Where the walk first departs from the entries, or "" when it does not.
std::string FirstDifference(const Walk& walk, const std::vector<Entry>& entries) {
  // The common part is compared before the lengths, so a lost entry shows up at the place where it
  // is missing and not merely as a wrong total.
  for (size_t i = 0; i < std::min(walk.Entries.size(), entries.size()); ++i) {
    if (walk.Entries[i] != std::make_pair(entries[i].Key, entries[i].RecordNumber)) {
      return "entry " + std::to_string(i) + ": walk has \"" + walk.Entries[i].first + "\" " +
             std::to_string(walk.Entries[i].second) + ", expected \"" + entries[i].Key + "\" " +
             std::to_string(entries[i].RecordNumber);
    }
  }
  if (walk.Entries.size() != entries.size()) {
    return "walk has " + std::to_string(walk.Entries.size()) + " entries, expected " +
           std::to_string(entries.size());
  }
  return "";
}

// One tree to build and the shape it must have. LeafDepths counts the root as level 1, and holds
// two levels for the unbalanced trees.
struct TreeCase {
  const char* Name;
  int KeyLength;
  int Entries;
  TreeOptions Options;  // Order and Seed come from the test parameter
  TreeShape Expected;   // RootPage is checked against the page order instead
  std::set<int> LeafDepths;
};

// Page counts follow from an n-item page having n + 1 children. TwoLevelsEven: 1 + 7 pages of 6
// items hold 48. ThreeLevelsEvenUneven: 1 + 10 + 100 pages of 9 hold 999, and the thousandth entry
// makes one page of 10. ThreeLevelsPacked: 88 leaves need 87 separating items above them, and 5000
// - 87 = 4913 fits in 88 * 56 = 4928, while 87 leaves would be too few; with two middle pages and
// the root that is 91.
const TreeCase kTreeCases[] = {
    {"Empty", 9, 0, {}, {.PageCount = 0, .Depth = 0}, {}},
    {"OneEntry", 9, 1, {}, {.PageCount = 1, .Depth = 1, .FewestItems = 1, .MostItems = 1}, {1}},
    {"OneFullLeaf", 9, 56, {}, {.PageCount = 1, .Depth = 1, .FewestItems = 56, .MostItems = 56}, {1}},
    {"TwoLevelsLeanest", 8, 3, {.Depth = 2},
     {.PageCount = 3, .Depth = 2, .FewestItems = 1, .MostItems = 1}, {2}},
    {"TwoLevelsPacked", 8, 100, {},
     {.PageCount = 3, .Depth = 2, .FewestItems = 1, .MostItems = 56}, {2}},
    {"TwoLevelsEven", 8, 48, {.Depth = 2, .Fill = Spread::kEven},
     {.PageCount = 8, .Depth = 2, .FewestItems = 6, .MostItems = 6}, {2}},
    {"ThreeLevelsLeanest", 30, 7, {.Depth = 3},
     {.PageCount = 7, .Depth = 3, .FewestItems = 1, .MostItems = 1}, {3}},
    {"ThreeLevelsEven", 30, 124, {.Depth = 3, .Fill = Spread::kEven},
     {.PageCount = 31, .Depth = 3, .FewestItems = 4, .MostItems = 4}, {3}},
    {"ThreeLevelsEvenUneven", 9, 1000, {.Depth = 3, .Fill = Spread::kEven},
     {.PageCount = 111, .Depth = 3, .FewestItems = 9, .MostItems = 10}, {3}},
    {"ThreeLevelsPacked", 9, 5000, {},
     {.PageCount = 91, .Depth = 3, .FewestItems = 1, .MostItems = 56}, {3}},
    {"ThreeLevelsOfThreeItemPages", 0, 63, {.MaxItems = 3},
     {.PageCount = 21, .Depth = 3, .FewestItems = 3, .MostItems = 3}, {3}},
    {"DeeperThanACursorFollows", 8, 15, {.Depth = 4},
     {.PageCount = 15, .Depth = 4, .FewestItems = 1, .MostItems = 1}, {4}},
    {"Unbalanced", 9, 20, {.Depth = 3, .Balanced = false},
     {.PageCount = 4, .Depth = 3, .FewestItems = 1, .MostItems = 17}, {2, 3}},
    {"UnbalancedEven", 9, 300, {.Depth = 3, .Fill = Spread::kEven, .Balanced = false},
     {.PageCount = 9, .Depth = 3, .FewestItems = 6, .MostItems = 42}, {2, 3}},
};

using TreeParam = std::tuple<TreeCase, PageOrder>;

// The label is picked by the enum's numeric value, so kOrders must list the names in the order of
// PageOrder's values.
void PrintTo(const TreeParam& param, std::ostream* os) {
  static const char* const kOrders[] = {"Sequential", "Reversed", "Shuffled"};
  *os << std::get<0>(param).Name << "_" << kOrders[static_cast<int>(std::get<1>(param))];
}

// Goes through PrintTo above, giving names such as TwoLevelsPacked_Reversed. GoogleTest wants test
// names that are unique and free of spaces and punctuation.
std::string TreeParamName(const testing::TestParamInfo<TreeParam>& param) {
  return testing::PrintToString(param.param);
}

class IndexTreeTest : public testing::TestWithParam<TreeParam> {};

TEST_P(IndexTreeTest, WalkInKeyOrderGivesBackTheEntries) {
  const auto& [c, order] = GetParam();
  ScratchDir dir;
  const std::vector<Entry> entries = MakeEntries(c.Entries, c.KeyLength);
  TreeOptions options = c.Options;
  options.Order = order;
  // A fixed seed keeps the shuffled trees the same from run to run.
  options.Seed = 7;
  const TreeShape shape = WriteIndexTree(dir.File("index"), c.KeyLength, entries, options);

  EXPECT_EQ(shape.Depth, c.Expected.Depth);
  EXPECT_EQ(shape.PageCount, c.Expected.PageCount);
  EXPECT_EQ(shape.FewestItems, c.Expected.FewestItems);
  EXPECT_EQ(shape.MostItems, c.Expected.MostItems);
  // A shuffled root may be any page, so its number is checked only against the header, further
  // down.
  if (shape.PageCount == 0) {
    EXPECT_EQ(shape.RootPage, 0);
  } else if (order == PageOrder::kSequential) {
    EXPECT_EQ(shape.RootPage, 1);
  } else if (order == PageOrder::kReversed) {
    EXPECT_EQ(shape.RootPage, shape.PageCount);
  }

  const IndexBytes index(ReadFileBytes(dir.File("index")), c.KeyLength);
  const size_t length = IndexRecordLength(c.KeyLength);
  // The header takes up a whole page length of its own, hence the + 1: three pages with
  // 8-character keys make 4 * 957 = 3828 bytes.
  EXPECT_EQ(index.Size(), (shape.PageCount + 1) * length);
  EXPECT_EQ(index.RecordLength(), static_cast<int>(length));
  EXPECT_EQ(index.FreeHead(), -1);
  EXPECT_EQ(index.FreeCount(), 0);
  EXPECT_EQ(index.RootPage(), shape.RootPage);

  const Walk walk = WalkInOrder(index);
  EXPECT_EQ(FirstDifference(walk, entries), "");
  EXPECT_EQ(walk.RepeatedPages, 0);
  EXPECT_EQ(walk.LeafDepths, c.LeafDepths);
  // Every page of the file belongs to the tree, and the counts the builder
  // reports are the ones on disk.
  ASSERT_EQ(walk.ItemCounts.size(), static_cast<size_t>(shape.PageCount));
  // The map holds PageCount distinct numbers, so a lowest of 1 and a highest of PageCount prove
  // that no number between is missing. An empty map has no first element to look at.
  if (shape.PageCount) {
    EXPECT_EQ(walk.ItemCounts.begin()->first, 1);
    EXPECT_EQ(walk.ItemCounts.rbegin()->first, shape.PageCount);
  }
  int fewest = PageItemCapacity, most = 0;
  for (const auto& [page, items] : walk.ItemCounts) {
    fewest = std::min(fewest, items);
    most = std::max(most, items);
  }
  if (shape.PageCount) {
    EXPECT_EQ(fewest, shape.FewestItems);
    EXPECT_EQ(most, shape.MostItems);
    EXPECT_LE(most, c.Options.MaxItems);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IndexTreeTest,
    testing::Combine(testing::ValuesIn(kTreeCases),
                     testing::Values(PageOrder::kSequential, PageOrder::kReversed, PageOrder::kShuffled)),
    TreeParamName);

// A plain TEST can share the name IndexTreeTest because the parameterized tests are registered as
// Shapes/IndexTreeTest. The root's 56 items have 57 children, and these have 57 * 57 = 3249, so
// 3307 pages of 56 items hold 185192 entries.
TEST(IndexTreeTest, LargestTreeHasEveryPageFull) {
  constexpr int kEntries = 56 + 57 * 56 + 57 * 57 * 56;
  ASSERT_EQ(kEntries, 185192);
  ScratchDir dir;
  const std::vector<Entry> entries = MakeEntries(kEntries, 30);
  const TreeShape shape = WriteIndexTree(dir.File("index"), 30, entries, {.Depth = 3});
  EXPECT_EQ(shape.PageCount, 1 + 57 + 57 * 57);
  EXPECT_EQ(shape.FewestItems, 56);

  const IndexBytes index(ReadFileBytes(dir.File("index")), 30);
  EXPECT_EQ(index.Size(), static_cast<size_t>(1 + 1 + 57 + 57 * 57) * 2189);
  const Walk walk = WalkInOrder(index);
  EXPECT_EQ(FirstDifference(walk, entries), "");
  EXPECT_EQ(walk.LeafDepths, std::set<int>{3});
  ASSERT_EQ(walk.ItemCounts.size(), 3307u);
  for (const auto& [page, items] : walk.ItemCounts) ASSERT_EQ(items, 56) << "page " << page;

  // With every page full, a single further entry has no place in three levels.
  EXPECT_THROW(WriteIndexTree(dir.File("more"), 30, MakeEntries(kEntries + 1, 30), {.Depth = 3}),
               std::invalid_argument);
}

TEST(IndexTreeTest, SeedDecidesTheShuffle) {
  ScratchDir dir;
  const std::vector<Entry> entries = MakeEntries(500, 9);
  auto build = [&](const std::string& name, uint32_t seed) {
    WriteIndexTree(dir.File(name), 9, entries, {.MaxItems = 10, .Order = PageOrder::kShuffled, .Seed = seed});
    return ReadFileBytes(dir.File(name));
  };
  // Whole files are compared, so equal seeds must give the same bytes and not just the same tree.
  EXPECT_EQ(build("first", 1), build("again", 1));
  EXPECT_NE(build("first", 1), build("other", 2));
}

// The overrides contradict the real file on purpose: 1013 is the page length for 9-character keys,
// not 8, and page 99 lies far beyond the end. The header must repeat them, while the returned
// shape and the file size still describe the true tree. No walk is made, as it would start at page
// 99.
TEST(IndexTreeTest, HeaderOverridesLeaveTheTreeAlone) {
  ScratchDir dir;
  const std::vector<Entry> entries = MakeEntries(100, 8);
  const TreeShape shape = WriteIndexTree(dir.File("index"), 8, entries,
                                         {.Header = {.FreeCount = 2, .RootPage = 99, .RecordLength = 1013}});
  const IndexBytes index(ReadFileBytes(dir.File("index")), 8);
  EXPECT_EQ(index.FreeCount(), 2);
  EXPECT_EQ(index.RootPage(), 99);
  EXPECT_EQ(index.RecordLength(), 1013);
  EXPECT_EQ(shape.RootPage, 1);
  EXPECT_EQ(index.Size(), static_cast<size_t>(shape.PageCount + 1) * 957);
}

struct BadRequest {
  const char* Name;
  int KeyLength;
  int Entries;
  TreeOptions Options;
};

class IndexTreeRejectTest : public testing::TestWithParam<BadRequest> {};

TEST_P(IndexTreeRejectTest, ThrowsAndWritesNothing) {
  ScratchDir dir;
  // Keys are 7 characters long whatever KeyLength asks for, which is what makes a KeyLength of 6
  // too short.
  const std::vector<Entry> entries = MakeEntries(GetParam().Entries, 7);
  EXPECT_THROW(WriteIndexTree(dir.File("index"), GetParam().KeyLength, entries, GetParam().Options),
               std::invalid_argument);
  // A refused request must leave no file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(dir.File("index")));
}

// Each request breaks one limit, mostly by one: 57 entries for a page of 56, 2 where two levels
// need 1 + 2, 64 where 21 pages of 3 hold 63. The 200 entries at depth 7 are more than the 127
// that seven levels need, so the depth itself must be what is refused.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, IndexTreeRejectTest,
    testing::Values(BadRequest{"TooManyForOneLevel", 9, 57, {.Depth = 1}},
                    BadRequest{"TooFewForTwoLevels", 9, 2, {.Depth = 2}},
                    BadRequest{"NoEntriesForOneLevel", 9, 0, {.Depth = 1}},
                    BadRequest{"TooManyForNarrowPages", 9, 64, {.Depth = 3, .MaxItems = 3}},
                    BadRequest{"DepthAbove6", 9, 200, {.Depth = 7}},
                    BadRequest{"NoItemsPerPage", 9, 5, {.MaxItems = 0}},
                    BadRequest{"MoreThan56PerPage", 9, 5, {.MaxItems = 57}},
                    BadRequest{"KeyLongerThanK", 6, 5, {}},
                    BadRequest{"KeyLengthAbove30", 31, 5, {}}),
    testing_support::CaseName());

}  // namespace
}  // namespace fixture
