/*
 * Writes the small example tree to an index file, reads it back and checks both the order of an
 * in-order walk and the shape of the tree. This is repeated for several key lengths, as the same
 * pages must give the same walk whatever the key length.
 */
#include "tools/fixture/traversal_example.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tests/support/scratch_dir.h"
#include "tests/tools/index_reader.h"

namespace fixture {
namespace {

using fixture_test::IndexBytes;
using fixture_test::KeyedRecord;
using fixture_test::WalkInOrder;
using testing_support::ReadFileBytes;
using testing_support::ScratchDir;
using T = TraversalExample;

class TraversalExampleTest : public testing::TestWithParam<int> {};

TEST_P(TraversalExampleTest, WalksA1A2R1B1R2C1C2) {
  ScratchDir dir;
  const TraversalExample example = MakeTraversalExample();
  WriteIndexFile(dir.File("index"), GetParam(), example.Pages, {.RootPage = T::kP});
  const IndexBytes index(ReadFileBytes(dir.File("index")), GetParam());

  const auto walk = WalkInOrder(index);
  EXPECT_EQ(walk.Entries, (std::vector<KeyedRecord>{
                              {"a1", 1}, {"a2", 2}, {"r1", 3}, {"b1", 4}, {"r2", 5}, {"c1", 6}, {"c2", 7}}));
  // The counts add up to the 7 entries of the walk, and the single leaf depth of 2 means that A, B
  // and C all lie directly below the root.
  EXPECT_EQ(walk.ItemCounts, (std::map<int32_t, int>{{T::kP, 2}, {T::kA, 2}, {T::kB, 1}, {T::kC, 2}}));
  EXPECT_EQ(walk.LeafDepths, std::set<int>{2});

  const auto root = index.Page(T::kP);
  // The first child holds the keys before r1; the child of each item holds those that follow it,
  // so B lies between r1 and r2, and C after r2.
  EXPECT_EQ(root.FirstChild, T::kA);
  EXPECT_EQ(root.Items[0].ChildPage, T::kB);
  EXPECT_EQ(root.Items[1].ChildPage, T::kC);
  // The loop indexes both lists with one counter, so their sizes must agree first.
  ASSERT_EQ(example.KeyOrder.size(), walk.Entries.size());
  for (size_t i = 0; i < walk.Entries.size(); ++i) {
    EXPECT_EQ(walk.Entries[i], KeyedRecord(example.KeyOrder[i].Key, example.KeyOrder[i].RecordNumber));
  }
}

INSTANTIATE_TEST_SUITE_P(KeyLengths, TraversalExampleTest, testing::Values(2, 9, 30));

}  // namespace
}  // namespace fixture
