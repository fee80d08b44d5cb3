#include "tools/stockgen/item_record.h"

#include <algorithm>
#include <string>

#include "format/real48.h"

namespace stockgen {
namespace {

// The readers take only as many unit characters as the length byte gives, so
// the capacity is ours to choose; four holds every unit we write ("ROLL").
constexpr size_t kUnitCapacity = 4;
static_assert(layout::kUnitOffset + 1 + kUnitCapacity <= layout::MovementCodeOffset(1));

// The vocabulary's texts all fit their fields; one that did not would be a
// fault of stockgen's own.
base::Status PutText(StockRecordBytes& record, size_t offset, size_t capacity, std::string_view text) {
  if (text.size() > capacity) {
    return base::Status::Invalid("\"" + std::string(text) + "\" is longer than its field's " +
                                 std::to_string(capacity));
  }
  layout::PutCountedText(record.data(), offset, capacity, text);
  return base::Status::Ok();
}

void PutQty(StockRecordBytes& record, size_t offset, Hundredths value) {
  // Hundredths of any 64-bit count are far inside Real48's range, so the
  // encoding is never refused; the zero it falls back on is never taken.
  const format::Real48Bytes bytes =
      format::EncodeReal48(static_cast<double>(value) / 100.0).value_or(format::Real48Bytes{});
  std::copy(bytes.begin(), bytes.end(), record.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

base::Status EncodeStockRecord(const StockItem& item, StockRecordBytes* out) {
  using namespace layout;
  StockRecordBytes& record = *out;
  record.fill(0);
  base::Status put = PutText(record, kCodeOffset, kCodeCapacity, item.Code);
  if (put.IsOk()) put = PutText(record, kDescriptionOffset, kDescriptionCapacity, item.Description);
  if (put.IsOk()) put = PutText(record, kTypeOffset, kTypeCapacity, item.Type);
  if (put.IsOk()) put = PutText(record, kUnitOffset, kUnitCapacity, item.Unit);
  if (!put.IsOk()) return put;
  for (int slot = 1; slot <= kMovementCodeCount; ++slot) {
    put = PutText(record, MovementCodeOffset(slot), kMovementCodeCapacity, MovementText(item.Movements[slot - 1]));
    if (!put.IsOk()) return put;
  }
  for (int part = 1; part <= kOnHandPartCount; ++part) {
    PutQty(record, OnHandPartOffset(part), item.OnHandParts[part - 1]);
  }
  PutQty(record, kRetRecvQtyOffset, item.RetRecvQty);
  PutQty(record, kNetRecvdQtyOffset, item.NetRecvdQty);
  PutQty(record, kNetDistQtyOffset, item.NetDistQty);
  PutQty(record, kRetDistQtyOffset, item.RetDistQty);
  PutQty(record, kNetAdjustQtyOffset, item.NetAdjustQty);
  PutQty(record, kBeginQtyOffset, item.BeginQty);
  return base::Status::Ok();
}

}  // namespace stockgen
