/*
 * Writes the data file in one forward pass, header first and then each item, encoded just before
 * it goes out.
 */
#include "tools/stockgen/data_file.h"

#include <vector>

#include "format/header_record.h"
#include "format/stock_layout.h"
#include "tools/stockgen/item_record.h"
#include "tools/stockgen/record_output.h"

namespace stockgen {

void WriteStockDataFile(const std::string& path, std::span<const StockItem> items) {
  RecordOutput out(path, layout::kRecordLength);
  std::vector<uint8_t> header(layout::kRecordLength);
  format::EncodeHeader(format::NewHeader(layout::kRecordLength), header.data(), header.size());
  out.Write(0, header);
  for (size_t i = 0; i < items.size(); ++i) {
    // Record 0 is the header, so items[0] becomes record 1, the number the indexes store for it.
    out.Write(static_cast<int64_t>(i) + 1, EncodeStockRecord(items[i]));
  }
  out.Close();
}

}  // namespace stockgen
