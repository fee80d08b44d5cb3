#include "stock/stock_record.h"

#include <cstring>

namespace stock {

StockRecord DecodeStockRecord(const uint8_t* bytes) {
  StockRecord record;
  std::memcpy(record.Bytes, bytes, StockRecordLength);
  return record;
}

double OnHandTotal(const StockRecord& record) {
  double total = 0;
  for (int i = 1; i <= kOnHandPartCount; ++i) total += record.OnHandPart(i).Value();
  return total;
}

}  // namespace stock
