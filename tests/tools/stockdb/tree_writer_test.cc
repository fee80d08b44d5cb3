// The tree writer read back by the independent index reader: for sizes at
// and around each level's limits, the tree holds the entries in the order
// given, its leaves lie at one depth, and every page but the root holds 28
// to 56 items, as a maintaining program expects to find them.
#include "format/tree_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "format/header_record.h"
#include "tests/tools/index_reader.h"
#include "tests/tools/stockdb/tree_keys.h"

namespace format {
namespace {

class MemorySink : public PageSink {
 public:
  explicit MemorySink(int keyLength) : length_(IndexRecordLength(keyLength)), bytes_(length_, 0) {}
  bool WritePage(int32_t page, std::span<const uint8_t> record) override {
    EXPECT_EQ(record.size(), length_);
    const size_t end = (static_cast<size_t>(page) + 1) * length_;
    if (bytes_.size() < end) bytes_.resize(end, 0);
    std::copy(record.begin(), record.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(end - length_));
    ++Writes;
    return FailAt == 0 || Writes < FailAt;
  }
  std::vector<uint8_t> File(int32_t root) {
    HeaderRecord header = NewHeader(static_cast<uint16_t>(length_));
    header.RootPage = root;
    EncodeHeader(header, bytes_.data(), length_);
    return bytes_;
  }
  int Writes = 0;
  int FailAt = 0;  // the write that fails, 0: none

 private:
  size_t length_;
  std::vector<uint8_t> bytes_;
};

using tree_keys::Keys;
using tree_keys::MakeKeys;

class TreeSizeTest : public testing::TestWithParam<int> {};

TEST_P(TreeSizeTest, HoldsTheEntriesInOrderAsAGrownTreeWould) {
  const int count = GetParam();
  const Keys keys = MakeKeys(count);
  MemorySink sink(8);
  const TreeResult result = WriteTree(8, keys.Entries, sink);
  ASSERT_EQ(result.Error, TreeError::kNone);
  const TreeShape& shape = result.Shape;

  int depth = 0;
  while (MostEntries(depth) < count) ++depth;
  EXPECT_EQ(shape.Depth, depth);
  if (count == 0) {
    EXPECT_EQ(shape.RootPage, 0);
    EXPECT_EQ(shape.PageCount, 0);
    return;
  }
  EXPECT_EQ(shape.RootPage, shape.PageCount);  // children are written first
  EXPECT_EQ(sink.Writes, shape.PageCount);

  const fixture_test::IndexBytes index(sink.File(shape.RootPage), 8);
  EXPECT_EQ(index.FreeHead(), -1);
  EXPECT_EQ(index.FreeCount(), 0);
  const fixture_test::Walk walk = fixture_test::WalkInOrder(index);
  EXPECT_EQ(walk.RepeatedPages, 0);
  EXPECT_EQ(walk.ItemCounts.size(), static_cast<size_t>(shape.PageCount));  // no page left over
  EXPECT_EQ(walk.LeafDepths, std::set<int>{depth});
  for (const auto& [page, items] : walk.ItemCounts) {
    if (page == shape.RootPage) {
      EXPECT_GE(items, 1);
    } else {
      EXPECT_GE(items, 28) << "page " << page;
    }
    EXPECT_LE(items, 56) << "page " << page;
  }
  ASSERT_EQ(walk.Entries.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(walk.Entries[static_cast<size_t>(i)].first, keys.Text[static_cast<size_t>(i)]);
    EXPECT_EQ(walk.Entries[static_cast<size_t>(i)].second, i + 1);
  }
}

// The limits of one, two and three levels, and either side of them.
INSTANTIATE_TEST_SUITE_P(Sizes, TreeSizeTest,
                         testing::Values(0, 1, 28, 56, 57, 58, 113, 114, 1000, 1652, 1653, 3248, 3249, 3250,
                                         50000, 185191, 185192));

TEST(TreeWriterTest, FullestTreeFillsEveryPage) {
  const Keys keys = MakeKeys(static_cast<int>(MostEntries(2)));
  MemorySink sink(8);
  const TreeResult result = WriteTree(8, keys.Entries, sink);
  ASSERT_EQ(result.Error, TreeError::kNone);
  const fixture_test::Walk walk = fixture_test::WalkInOrder(fixture_test::IndexBytes(sink.File(result.Shape.RootPage), 8));
  for (const auto& [page, items] : walk.ItemCounts) EXPECT_EQ(items, 56) << "page " << page;
}

TEST(TreeWriterTest, RefusesWhatItCannotWrite) {
  const Keys keys = MakeKeys(static_cast<int>(MostEntries(3)) + 1);
  MemorySink sink(8);
  EXPECT_EQ(WriteTree(8, keys.Entries, sink).Error, TreeError::kTooManyEntries);
  EXPECT_EQ(sink.Writes, 0);

  const std::vector<TreeEntry> longKey = {{"NINECHARS", 1}};
  EXPECT_EQ(WriteTree(8, longKey, sink).Error, TreeError::kKeyTooLong);
  EXPECT_EQ(sink.Writes, 0);

  // A depth the writer cannot keep to is the caller's mistake, said.
  for (const int depth : {0, -1, 7}) {
    EXPECT_EQ(WriteTree(8, MakeKeys(10).Entries, sink, depth).Error, TreeError::kBadDepth) << depth;
  }
  EXPECT_EQ(sink.Writes, 0);

  const Keys some = MakeKeys(1000);
  sink.FailAt = 3;
  EXPECT_EQ(WriteTree(8, some.Entries, sink).Error, TreeError::kWriteFailed);
  EXPECT_EQ(sink.Writes, 3);  // nothing more after the refused page
}

}  // namespace
}  // namespace format
