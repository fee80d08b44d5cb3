/*
 * Writes the data file front to back through one RecordOutput: the header goes out as record 0 and
 * items[i] as record i + 1, and the first failure ends the run.
 */
#include "tools/stockgen/data_file.h"

#include <vector>

#include "format/header_record.h"
#include "format/stock_layout.h"
#include "tools/stockgen/item_record.h"
#include "tools/stockgen/record_output.h"

namespace stockgen {

base::Status WriteStockDataFile(const std::string& path, std::span<const StockItem> items) {
  RecordOutput out(path, layout::kRecordLength);
  if (base::Status opened = out.Open(); !opened.IsOk()) return opened;
  std::vector<uint8_t> header(layout::kRecordLength);
  format::EncodeHeader(format::NewHeader(layout::kRecordLength), header.data(), header.size());
  if (base::Status written = out.Write(0, header); !written.IsOk()) return written;
  // One buffer serves every item; EncodeStockRecord zeroes it first, so no bytes of a longer text
  // carry over.
  StockRecordBytes record;
  for (size_t i = 0; i < items.size(); ++i) {
    if (base::Status encoded = EncodeStockRecord(items[i], &record); !encoded.IsOk()) return encoded;
    if (base::Status written = out.Write(static_cast<int64_t>(i) + 1, record); !written.IsOk()) return written;
  }
  return out.Close();
}

}  // namespace stockgen
