// An index bulk-loaded from its entries in key order, as a rebuild writes it
// (format/tree_writer.h): leaves at one depth, pages as full as the count
// allows while every page but the root keeps 28.
#pragma once

#include <span>
#include <string>

#include "base/status.h"
#include "format/tree_writer.h"
#include "tools/stockgen/stock_file_set.h"
#include "tools/stockgen/stock_item.h"

namespace stockgen {

// Writes `path` (created or replaced) as `index` over `items`, entry r for
// items[r-1], equal keys in record order, and sets *shape. With kMostItems
// items every page of the three levels holds 56. Invalid above kMostItems
// items, before writing anything (CheckItemCount); otherwise the failure
// names the file and its step (record_output.h).
base::Status WritePackedIndex(const std::string& path, const StockIndex& index, std::span<const StockItem> items,
                              format::TreeShape* shape);

}  // namespace stockgen
