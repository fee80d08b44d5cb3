// The three indexes of a stock database grown by inserting the items one by
// one in record order, as a maintaining program would have left them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/status.h"
#include "tools/stockgen/insertion_tree.h"
#include "tools/stockgen/stock_item.h"

namespace stockgen {

struct InsertedIndexes {
  // One tree per index, in the order of StockIndexes(), entry r for
  // items[r-1]; grown only as far as Fitting when an index needs a fourth
  // level.
  std::vector<InsertionTree> Trees;
  // The most leading items of `items` that keep all three within three
  // levels: all of them when they fit.
  int64_t Fitting = 0;
  // Invalid, saying which index and how many items fit, when an index needs
  // a fourth level.
  base::Status Status;
};

InsertedIndexes BuildInsertedIndexes(std::span<const StockItem> items);

}  // namespace stockgen
