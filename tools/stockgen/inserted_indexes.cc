/*
 * Grows one tree per index from the same items and finds how many leading ones keep each tree
 * within the depth limit, a tree that gets too deep shortening the run for those after it.
 */
#include "tools/stockgen/inserted_indexes.h"

#include <string>

#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/stock_file_set.h"

namespace stockgen {

InsertedIndexes BuildInsertedIndexes(std::span<const StockItem> items) {
  InsertedIndexes built;
  // Items beyond the first overflow cannot be kept in any case, so each index
  // is grown only as far as the ones before it went.
  auto reach = static_cast<int64_t>(items.size());
  std::string_view deepest;
  for (const StockIndex& index : StockIndexes()) {
    InsertionTree& tree = built.Trees.emplace_back(index.KeyLength);
    for (int64_t r = 1; r <= reach; ++r) {
      if (base::Status inserted = tree.Insert(index.KeyOf(items[r - 1]), static_cast<int32_t>(r)); !inserted.IsOk()) {
        built.Status = std::move(inserted);
        return built;
      }
      // Depth shows only after the insert, so this tree already holds item r.
      if (tree.Depth() > format::MaxTreeDepth) {
        reach = r - 1;
        // A later index gets here only at a smaller r, so the last name kept has the tightest
        // limit: stops at 5001, then 4001, leave reach at 4000.
        deepest = index.FileName;
        break;
      }
    }
  }
  built.Fitting = reach;
  if (!deepest.empty()) {
    built.Status = base::Status::Invalid(std::string(deepest) + " would grow a level below the " +
                                         std::to_string(format::MaxTreeDepth) + " the reports follow at item " +
                                         std::to_string(reach + 1) + "; with this seed at most " +
                                         std::to_string(reach) +
                                         " items fit when inserted one by one (use --full to pack up to " +
                                         std::to_string(kMostItems) + ")");
  }
  return built;
}

}  // namespace stockgen
