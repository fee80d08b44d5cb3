#include "tools/stockgen/insertion_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/named_case.h"
#include "tests/support/scratch_dir.h"
#include "tests/tools/index_reader.h"
#include "tests/tools/stockgen/index_check.h"

namespace stockgen {
namespace {

using fixture_test::IndexBytes;
using fixture_test::KeyedRecord;
using stockgen_test::EachRecordOnce;
using stockgen_test::GrownTreeOfDepth;
using stockgen_test::InKeyOrder;
using stockgen_test::ReadIndexFile;
using stockgen_test::UnsignedBefore;
using testing_support::PrintTo;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;

// Keys for records 1..n.
using KeyStream = std::function<std::vector<std::string>(int n)>;

std::vector<std::string> Ascending(int n) {
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(std::to_string(100000 + i));
  return keys;
}

std::vector<std::string> Descending(int n) {
  std::vector<std::string> keys = Ascending(n);
  std::reverse(keys.begin(), keys.end());
  return keys;
}

std::vector<std::string> AllEqual(int n) { return std::vector<std::string>(n, "SAME"); }

std::vector<std::string> FewDistinct(int n) {
  const std::string choices[] = {"PAINT", "TOOLS", "HARDWARE", "hardware", ""};
  std::mt19937 engine(5);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) keys.push_back(choices[engine() % 5]);
  return keys;
}

// Short keys over a few bytes on both sides of 0x80, so that many are proper
// prefixes of others and signed and unsigned order disagree.
std::vector<std::string> HighBytes(int n) {
  const char alphabet[] = {'A', 'B', '\x7F', '\x80', '\xAB', '\xFF'};
  std::mt19937 engine(11);
  std::vector<std::string> keys;
  for (int i = 0; i < n; ++i) {
    std::string key(engine() % 4, ' ');
    for (char& c : key) c = alphabet[engine() % 6];
    keys.push_back(key);
  }
  return keys;
}

InsertionTree Grow(int keyLength, const std::vector<std::string>& keys) {
  InsertionTree tree(keyLength);
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_TRUE(tree.Insert(keys[i], static_cast<int32_t>(i) + 1).IsOk());
  return tree;
}

// first..last, counting down when last is smaller.
std::vector<int32_t> Records(int32_t first, int32_t last) {
  const int32_t step = first <= last ? 1 : -1;
  std::vector<int32_t> records;
  for (int32_t r = first; r != last + step; r += step) records.push_back(r);
  return records;
}

std::vector<int32_t> RecordsOfPage(const IndexBytes& index, int32_t page) {
  std::vector<int32_t> records;
  for (const auto& item : index.Page(page).Items) records.push_back(item.RecordNumber);
  return records;
}

struct SplitCase {
  const char* Name;
  KeyStream Keys;
  int Count;
  int32_t RootPage;
  int32_t PageCount;
  int Depth;
  // Record numbers of chosen pages, in slot order.
  std::map<int32_t, std::vector<int32_t>> Pages;
};

class SplitTest : public testing::TestWithParam<SplitCase> {};

// Counts worked out by hand: after the first split the right-hand leaf takes
// 29 more inserts to split again, and the root, gaining one item per split,
// reaches 57 at the 57th split, after 1681 inserts. Before that there are
// 57 leaves under the root; the root's split adds its right half and a new
// root.
static_assert(57 + 56 * 29 == 1681);
const SplitCase kSplitCases[] = {
    {"FirstLeafFull", Ascending, 56, 1, 1, 1, {{1, Records(1, 56)}}},
    {"AscendingSplit",
     Ascending,
     57,
     3,
     3,
     2,
     {{1, Records(1, 28)}, {2, Records(30, 57)}, {3, {29}}}},
    {"DescendingSplit",
     Descending,
     57,
     3,
     3,
     2,
     {{1, Records(57, 30)}, {2, Records(28, 1)}, {3, {29}}}},
    {"EqualKeysSplitLikeAscending",
     AllEqual,
     57,
     3,
     3,
     2,
     {{1, Records(1, 28)}, {2, Records(30, 57)}, {3, {29}}}},
    {"RootFullBeforeItSplits", Ascending, 1680, 3, 58, 2, {}},
    {"RootSplitAddsALevel", Ascending, 1681, 61, 61, 3, {}},
};

TEST_P(SplitTest, GivesThePagesWorkedOutByHand) {
  const SplitCase& c = GetParam();
  const InsertionTree tree = Grow(9, c.Keys(c.Count));
  EXPECT_EQ(tree.RootPage(), c.RootPage);
  EXPECT_EQ(tree.PageCount(), c.PageCount);
  EXPECT_EQ(tree.Depth(), c.Depth);

  ScratchDir dir;
  ASSERT_TRUE(tree.Write(dir.File("index")).IsOk());
  const IndexBytes index(ReadFileBytes(dir.File("index")), 9);
  EXPECT_EQ(index.RootPage(), c.RootPage);
  for (const auto& [page, records] : c.Pages)
    EXPECT_EQ(RecordsOfPage(index, page), records) << "page " << page;
  if (c.Pages.count(3) && c.Pages.at(3).size() == 1) {
    EXPECT_EQ(index.Page(3).FirstChild, 1);
    EXPECT_EQ(index.Page(3).Items[0].ChildPage, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Inserts, SplitTest, testing::ValuesIn(kSplitCases), testing_support::CaseName());

struct StreamCase {
  const char* Name;
  KeyStream Keys;
  int Count;
  int KeyLength;
};

class StreamTest : public testing::TestWithParam<StreamCase> {};

const StreamCase kStreamCases[] = {
    {"Ascending", Ascending, 5000, 9},
    {"Descending", Descending, 5000, 9},
    {"AllEqual", AllEqual, 3000, 8},
    {"FewDistinct", FewDistinct, 4000, 8},
    {"HighBytesAndPrefixes", HighBytes, 6000, 3},
    {"EmptyKeysOnly", [](int n) { return std::vector<std::string>(n, ""); }, 500, 0},
};

// The walk of the written file must be exactly the entries sorted by key,
// equal keys in insertion order, in a tree shaped as insertion leaves it.
TEST_P(StreamTest, WalksInKeyOrderThroughAGrownTree) {
  const StreamCase& c = GetParam();
  const std::vector<std::string> keys = c.Keys(c.Count);
  const InsertionTree tree = Grow(c.KeyLength, keys);

  ScratchDir dir;
  ASSERT_TRUE(tree.Write(dir.File("index")).IsOk());
  const auto index = ReadIndexFile(dir.File("index"), c.KeyLength);

  std::vector<KeyedRecord> expected;
  for (size_t i = 0; i < keys.size(); ++i)
    expected.emplace_back(keys[i], static_cast<int32_t>(i) + 1);
  std::stable_sort(
      expected.begin(), expected.end(),
      [](const KeyedRecord& a, const KeyedRecord& b) { return UnsignedBefore(a.first, b.first); });
  EXPECT_TRUE(index.Walk.Entries == expected);
  EXPECT_TRUE(InKeyOrder(index.Walk));
  EXPECT_TRUE(EachRecordOnce(index.Walk, c.Count));
  EXPECT_TRUE(GrownTreeOfDepth(index, tree.Depth()));

  // Every page written is part of the tree, and the header is a fresh one.
  const size_t pageLength = 5 + 56 * static_cast<size_t>(c.KeyLength + 9);
  EXPECT_EQ(index.Size, (static_cast<size_t>(tree.PageCount()) + 1) * pageLength);
  EXPECT_EQ(index.Walk.ItemCounts.size(), static_cast<size_t>(tree.PageCount()));
  EXPECT_EQ(index.RootPage, tree.RootPage());
  EXPECT_EQ(index.FreeHead, -1);
  EXPECT_EQ(index.FreeCount, 0);
  EXPECT_EQ(index.RecordLength, static_cast<int>(pageLength));
}

INSTANTIATE_TEST_SUITE_P(Keys, StreamTest, testing::ValuesIn(kStreamCases), testing_support::CaseName());

TEST(InsertionTreeTest, EmptyTreeWritesANewEmptyIndex) {
  ScratchDir dir;
  ASSERT_TRUE(InsertionTree(8).Write(dir.File("index")).IsOk());
  std::vector<uint8_t> expected(957, 0);
  std::fill_n(expected.begin(), 4, 0xFF);
  expected[12] = 0xBD;
  expected[13] = 0x03;
  EXPECT_EQ(ReadFileBytes(dir.File("index")), expected);
}

TEST(InsertionTreeTest, RefusesKeysLongerThanTheKeyLengthAndBadKeyLengths) {
  InsertionTree tree(8);
  EXPECT_EQ(tree.Insert("TOOLONGKEY", 1).Detail(), "key \"TOOLONGKEY\" longer than 8");
  EXPECT_EQ(tree.EntryCount(), 0);
  ScratchDir dir;
  for (const int keyLength : {31, -1}) {
    InsertionTree bad(keyLength);
    EXPECT_EQ(bad.Insert("A", 1).Detail(), "key length " + std::to_string(keyLength) + " outside 0..30");
    EXPECT_EQ(bad.EntryCount(), 0);
    EXPECT_EQ(bad.Write(dir.File("index")).KindOf(), base::Status::Kind::kInvalid);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.File("index")));
}

}  // namespace
}  // namespace stockgen
