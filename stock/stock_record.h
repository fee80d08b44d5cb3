// The stock item record, 1246 bytes (layout: format/stock_layout.h).
//
// The record is read straight into Bytes; the fields are views of it, so
// reading an item copies nothing. A length byte larger than its field's
// capacity yields as many characters as it says, as far as the record goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "format/stock_layout.h"
#include "stock/quantity.h"

namespace stock {

namespace layout = format::stock_layout;

constexpr uint16_t StockRecordLength = layout::kRecordLength;
constexpr int kMovementCodeCount = layout::kMovementCodeCount;
constexpr int kOnHandPartCount = layout::kOnHandPartCount;

struct StockRecord {
  alignas(8) uint8_t Bytes[StockRecordLength] = {};

  std::string_view Code() const { return Text(layout::kCodeOffset); }
  std::string_view Description() const { return Text(layout::kDescriptionOffset); }
  std::string_view Type() const { return Text(layout::kTypeOffset); }
  std::string_view Unit() const { return Text(layout::kUnitOffset); }
  std::string_view MovementCode(int i) const { return Text(layout::MovementCodeOffset(i)); }  // i = 1..30

  Real48 OnHandPart(int i) const { return Quantity(layout::OnHandPartOffset(i)); }  // i = 1..10
  Real48 RetRecvQty() const { return Quantity(layout::kRetRecvQtyOffset); }
  Real48 NetRecvdQty() const { return Quantity(layout::kNetRecvdQtyOffset); }
  Real48 NetDistQty() const { return Quantity(layout::kNetDistQtyOffset); }
  Real48 RetDistQty() const { return Quantity(layout::kRetDistQtyOffset); }
  Real48 NetAdjustQty() const { return Quantity(layout::kNetAdjustQtyOffset); }
  Real48 BeginQty() const { return Quantity(layout::kBeginQtyOffset); }

 private:
  std::string_view Text(size_t offset) const { return layout::CountedText(Bytes, offset); }
  Real48 Quantity(size_t offset) const {
    Real48 q;
    std::memcpy(q.Bytes, Bytes + offset, sizeof q.Bytes);
    return q;
  }
};

// The record held in 1246 bytes.
StockRecord DecodeStockRecord(const uint8_t* bytes);

// The on-hand quantity: the ten parts added one at a time in order, from zero.
double OnHandTotal(const StockRecord& record);

}  // namespace stock
