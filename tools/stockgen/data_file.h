// The data file of a stock database.
#pragma once

#include <span>
#include <string>

#include "base/status.h"

#include "tools/stockgen/stock_item.h"

namespace stockgen {

// Writes `path` (created or replaced) as a freshly made data file holding
// `items` as records 1, 2, ...: a header record with no free records and root
// 0, then each record as EncodeStockRecord gives it. Records go out one at a
// time, so the largest database never sits in memory as bytes. The failure
// names the file and its step (record_output.h), or the item that does not
// fit its record.
base::Status WriteStockDataFile(const std::string& path, std::span<const StockItem> items);

}  // namespace stockgen
