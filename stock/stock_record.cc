/*
 * Copies raw bytes into a record and forwards the on-hand sum to format.
 */
#include "stock/stock_record.h"

#include <cstring>

#include "format/on_hand.h"

namespace stock {

// bytes must have StockRecordLength readable bytes.
StockRecord DecodeStockRecord(const uint8_t* bytes) {
  StockRecord record;
  std::memcpy(record.Bytes, bytes, StockRecordLength);
  return record;
}

double OnHandTotal(const StockRecord& record) { return format::OnHandTotal(record.Bytes); }

}  // namespace stock
