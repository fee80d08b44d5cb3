// A stock item as the 1246 bytes of its record in the data file.
#pragma once

#include <array>
#include <cstdint>

#include "base/status.h"
#include "tools/stockgen/stock_item.h"
#include "format/stock_layout.h"

namespace stockgen {

using StockRecordBytes = std::array<uint8_t, layout::kRecordLength>;

// Strings are written with zero bytes after their text, quantities as the
// Real48 nearest to their two-decimal value (zero as six zero bytes), and
// every reserved byte is zero. Invalid when a string is longer than its
// field, `*record` then partly written.
base::Status EncodeStockRecord(const StockItem& item, StockRecordBytes* record);

}  // namespace stockgen
