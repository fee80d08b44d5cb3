/*
 * Puts a database's data file and indexes into one directory from a single list of items. The item
 * count is checked and, for inserted indexes, the trees are grown in memory before the directory
 * is made, since either step may throw. After that the data file goes first, then each index in
 * the order of StockIndexes(), with its page count and depth gathered into the summary.
 */
#include "tools/stockgen/database_writer.h"

#include <string>
#include <system_error>

#include "platform/file_system.h"

#include "tools/stockgen/data_file.h"
#include "tools/stockgen/depth_limit.h"
#include "tools/stockgen/inserted_indexes.h"
#include "tools/stockgen/packed_index.h"
#include "tools/stockgen/stock_file_set.h"

namespace stockgen {
namespace {

// `dir` and every directory above it that is missing, as
// std::filesystem::create_directories makes them and says its failure.
void MakeDirectories(const std::filesystem::path& dir) {
  platform::FileSystem& files = *platform::Files();
  std::filesystem::path made;
  // For a/b/c this looks at a, then a/b, then a/b/c, so a parent exists before its child is made.
  for (const std::filesystem::path& part : dir) {
    made /= part;
    if (part.empty()) continue;
    platform::FileFacts facts;
    base::Status status = files.Look(made.string(), &facts);
    if (status.IsOk() && facts.Kind == platform::FileKind::kDirectory) continue;
    // A file standing where a directory is needed becomes EEXIST, which skips MakeDirectory and
    // the first throw and ends in the second.
    if (status.IsOk() && facts.Kind != platform::FileKind::kMissing) status = base::Status::System(EEXIST);
    if (status.IsOk()) status = files.MakeDirectory(made.string());
    if (!status.IsOk() && status.Errno() != EEXIST) {
      throw std::filesystem::filesystem_error("cannot create directories", dir,
                                              std::error_code(status.Errno(), std::generic_category()));
    }
    if (!status.IsOk()) {
      throw std::filesystem::filesystem_error("cannot create directories", dir,
                                              std::make_error_code(std::errc::file_exists));
    }
  }
}

}  // namespace

StockFilesSummary WriteStockFiles(const std::filesystem::path& dir,
                                  std::span<const StockItem> items, IndexBuild build) {
  // Everything that can refuse does so before the first file is replaced, so
  // a refused run leaves an existing database as it was.
  const auto count = static_cast<int64_t>(items.size());
  CheckItemCount(count);
  // Stays empty for a packed build, whose indexes are written straight from the items.
  std::vector<InsertionTree> trees;
  if (build == IndexBuild::kInserted) trees = BuildInsertedIndexes(items);

  MakeDirectories(dir);
  WriteStockDataFile((dir / kDataFileName).string(), items);
  StockFilesSummary summary{count, {}};
  const auto indexes = StockIndexes();
  for (size_t i = 0; i < indexes.size(); ++i) {
    const std::string path = (dir / indexes[i].FileName).string();
    IndexSummary& index = summary.Indexes.emplace_back(IndexSummary{indexes[i].FileName});
    if (build == IndexBuild::kInserted) {
      // trees[i] belongs to indexes[i] because BuildInsertedIndexes walks StockIndexes() in the
      // same order.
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
