#include "tools/stockgen/database_writer.h"

#include <string>

#include "tools/stockgen/data_file.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/inserted_indexes.h"
#include "tools/stockgen/packed_index.h"
#include "tools/stockgen/stock_file_set.h"

namespace stockgen {

StockFilesSummary WriteStockFiles(const std::filesystem::path& dir,
                                  std::span<const StockItem> items, IndexBuild build) {
  // Everything that can refuse does so before the first file is replaced, so
  // a refused run leaves an existing database as it was.
  const auto count = static_cast<int64_t>(items.size());
  CheckItemCount(count);
  std::vector<InsertionTree> trees;
  if (build == IndexBuild::kInserted) trees = BuildInsertedIndexes(items);

  std::filesystem::create_directories(dir);
  WriteStockDataFile((dir / kDataFileName).string(), items);
  StockFilesSummary summary{count, {}};
  const auto indexes = StockIndexes();
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::string path = (dir / indexes[i].FileName).string();
    IndexSummary& index = summary.Indexes.emplace_back(IndexSummary{indexes[i].FileName});
    if (build == IndexBuild::kInserted) {
      trees[i].Write(path);
      index.PageCount = trees[i].PageCount();
      index.Depth = trees[i].Depth();
    } else {
      const format::TreeShape shape = WritePackedIndex(path, indexes[i], items);
      index.PageCount = shape.PageCount;
      index.Depth = shape.Depth;
    }
  }
  return summary;
}

}  // namespace stockgen
