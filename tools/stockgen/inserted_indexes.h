// The three indexes of a stock database grown by inserting the items one by
// one in record order, as a maintaining program would have left them.
#pragma once

#include <span>
#include <vector>

#include "tools/stockgen/insertion_tree.h"
#include "tools/stockgen/stock_item.h"

namespace stockgen {

// One tree per index, in the order of StockIndexes(), entry r for items[r-1].
// Throws TooDeepError, whose count is the most leading items of `items` that
// keep all three within three levels, when any index needs a fourth.
std::vector<InsertionTree> BuildInsertedIndexes(std::span<const StockItem> items);

}  // namespace stockgen
