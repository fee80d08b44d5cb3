// A whole stock database written into one directory: the data file and its
// three indexes, always together so that they agree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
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

// Success when `dir` holds none of the four files, so that writing there
// replaces nobody's database; otherwise invalid, naming the first file
// there, or the failure to look at one (the step "look at").
base::Status CheckNothingToReplace(const std::filesystem::path& dir);

// Creates `dir` if needed and writes stockdat.dta, codex.idx, descx.idx and
// typex.idx there, replacing files of those names; item r is record r and is
// entry r of each index; *summary (when given) says what was built.
// Invalid, before any file is touched, when an index would need more than
// three levels (depth_limit.h, inserted_indexes.h); a failure naming the
// file and its step when a file cannot be written (record_output.h), the
// step "create directories" and `dir` when `dir` cannot be made.
base::Status WriteStockFiles(const std::filesystem::path& dir, std::span<const StockItem> items, IndexBuild build,
                             StockFilesSummary* summary = nullptr);

// The failure of WriteStockFiles in stockgen's words, after "stockgen: ":
// "cannot create db/codex.idx: No space left on device".
std::string FailureText(const base::Status& failure);

}  // namespace stockgen
