/*
 * Writes each stock index in packed form for the largest item count and reads the file back
 * through the independent reader. The shape reported by the writer, the pages found by the walk
 * and the key paired with each record must all agree with a three-level tree that has no room
 * left.
 */
#include "tools/stockgen/packed_index.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_dir.h"
#include "tests/tools/stockgen/index_check.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/item_generator.h"
#include "tools/stockgen/stock_file_set.h"

namespace stockgen {
namespace {

using stockgen_test::EachRecordOnce;
using stockgen_test::InKeyOrder;
using stockgen_test::ReadIndexFile;
using testing_support::ScratchDir;

// The largest database the readers can follow: three levels of pages that
// are all full.
constexpr int kThreeFullLevels = 1 + 57 + 57 * 57;
// At 56 items a page this gives 3307 * 56 = 185192 entries, so a single page short of full would
// need another page.
static_assert(kThreeFullLevels == 3307);

TEST(PackedIndexTest, LargestDatabaseFillsEveryPageOfThreeLevels) {
  const auto items = GenerateItems(kMostItems);
  ScratchDir dir;
  for (const StockIndex& stockIndex : StockIndexes()) {
    SCOPED_TRACE(std::string(stockIndex.FileName));
    const std::string path = dir.File(std::string(stockIndex.FileName));
    format::TreeShape shape;
    ASSERT_TRUE(WritePackedIndex(path, stockIndex, items, &shape).IsOk());
    EXPECT_EQ(shape.Depth, 3);
    EXPECT_EQ(shape.PageCount, kThreeFullLevels);

    const auto index = ReadIndexFile(path, stockIndex.KeyLength);
    EXPECT_EQ(index.Walk.LeafDepths, std::set<int>{3});
    EXPECT_EQ(index.Walk.ItemCounts.size(), static_cast<size_t>(kThreeFullLevels));
    int notFull = 0;
    for (const auto& [page, count] : index.Walk.ItemCounts) notFull += count != 56;
    EXPECT_EQ(notFull, 0);
    EXPECT_TRUE(InKeyOrder(index.Walk));
    EXPECT_TRUE(EachRecordOnce(index.Walk, kMostItems));
    for (const auto& [key, record] : index.Walk.Entries) {
      // Record numbers start at 1 and `items` at 0. One wrong pair is enough to fail an index, so
      // the loop stops there.
      if (key != stockIndex.KeyOf(items[record - 1])) {
        ADD_FAILURE() << "record " << record << " paired with \"" << key << "\"";
        break;
      }
    }
  }
}

}  // namespace
}  // namespace stockgen
