// Realistic stock items for sample databases.
//
// Items come one after another from a single stream of chance, so the first
// n items of a seed are the same whatever count is asked for: a database of
// 1000 items begins with the 300 items of the smaller one.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/stockgen/stock_item.h"

namespace stockgen {

inline constexpr uint64_t kDefaultSeed = 1988;

// Items for records 1..count. What they hold, besides plain hardware-store
// stock: a few repeated codes, descriptions cut off at 30 characters and a
// few empty ones, types in lowercase now and then, idle items with every
// quantity zero, negative on-hand quantities, on-hand quantities split over
// several parts, and movement histories up to all 30 slots with the
// stock-take codes anywhere in them, also as case slips that do not count.
std::vector<StockItem> GenerateItems(int64_t count, uint64_t seed = kDefaultSeed);

}  // namespace stockgen
