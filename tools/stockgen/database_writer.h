// A whole stock database written into one directory: the data file and its
// three indexes, always together so that they agree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "tools/stockgen/stock_item.h"

namespace stockgen {

enum class IndexBuild {
  kInserted,  // grown one item at a time in record order (insertion_tree.h)
  kPacked,    // bulk-loaded with every page full (packed_index.h)
};

struct IndexSummary {
  std::string_view FileName;
  int32_t PageCount = 0;
  int Depth = 0;
};

struct StockFilesSummary {
  int64_t ItemCount = 0;
  std::vector<IndexSummary> Indexes;  // in the order of StockIndexes()
};

// Creates `dir` if needed and writes stockdat.dta, codex.idx, descx.idx and
// typex.idx there, replacing files of those names; item r is record r and is
// entry r of each index. Throws TooDeepError, before any file is touched,
// when an index would need more than three levels; std::runtime_error or a
// filesystem error when a file cannot be written.
StockFilesSummary WriteStockFiles(const std::filesystem::path& dir,
                                  std::span<const StockItem> items, IndexBuild build);

}  // namespace stockgen
