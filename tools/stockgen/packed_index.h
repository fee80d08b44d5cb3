// An index bulk-loaded from its entries in key order, every page as full as
// the count allows: a freshly rebuilt index rather than a grown one.
#pragma once

#include <span>
#include <string>

#include "tools/fixture/index_tree.h"
#include "tools/stockgen/stock_file_set.h"
#include "tools/stockgen/stock_item.h"

namespace stockgen {

// Writes `path` (created or replaced) as `index` over `items`, entry r for
// items[r-1], equal keys in record order. With kMostItems items every page of
// the three levels holds 56. Throws TooDeepError above kMostItems items,
// before writing anything.
fixture::TreeShape WritePackedIndex(const std::string& path, const StockIndex& index,
                                    std::span<const StockItem> items);

}  // namespace stockgen
