// The stock item record, 1246 bytes (layout: format/stock_layout.h).
//
// The record is read straight into Bytes; the fields are views of it, so
// reading an item copies nothing. A length byte larger than its field's
// capacity yields as many characters as it says, as far as the record goes.
#pragma once

#include <cstdint>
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

  // The quantities, decoded (exactly: quantity.h).
  double OnHandPart(int i) const { return Quantity(layout::OnHandPartOffset(i)); }  // i = 1..10
  double RetRecvQty() const { return Quantity(layout::kRetRecvQtyOffset); }
  double NetRecvdQty() const { return Quantity(layout::kNetRecvdQtyOffset); }
  double NetDistQty() const { return Quantity(layout::kNetDistQtyOffset); }
  double RetDistQty() const { return Quantity(layout::kRetDistQtyOffset); }
  double NetAdjustQty() const { return Quantity(layout::kNetAdjustQtyOffset); }
  double BeginQty() const { return Quantity(layout::kBeginQtyOffset); }
  // Whether on-hand part i is a zero of either sign (its exponent byte 0),
  // told without decoding it: such a part adds nothing to a sum.
  bool OnHandPartIsZero(int i) const { return Bytes[layout::OnHandPartOffset(i)] == 0; }

 private:
  std::string_view Text(size_t offset) const { return layout::CountedText(Bytes, offset); }
  double Quantity(size_t offset) const { return DecodeReal48(Bytes + offset); }
};

// The record held in 1246 bytes.
StockRecord DecodeStockRecord(const uint8_t* bytes);

// The on-hand quantity: the ten parts added one at a time in order, from zero.
double OnHandTotal(const StockRecord& record);

}  // namespace stock
