// The stock item record: 1246 bytes, packed, little-endian.
//
//   offset  width  field
//   2       10     Code          counted string, capacity 9 (key of codex.idx)
//   12      31     Description   counted string, capacity 30 (key of descx.idx)
//   43      9      Type          counted string, capacity 8 (key of typex.idx)
//   52      ..     Unit          counted string (length byte at 52, text from 53)
//   690     120    MovementCodes 30 counted strings of capacity 3; element i at 686 + 4i
//   978     60     OnHandParts   10 Real48; element i at 972 + 6i
//   1062    6      RetRecvQty    Real48
//   1080    6      NetRecvdQty
//   1092    6      NetDistQty
//   1110    6      RetDistQty
//   1122    6      NetAdjustQty
//   1134    6      BeginQty
//
// Everything else is reserved and carried unread. The record is read straight
// into Bytes; the fields are views of it, so reading an item copies nothing.
// A length byte larger than its field's capacity yields as many characters as
// it says, as far as the record goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "stock/real48.h"

namespace stock {

constexpr uint16_t kStockRecordLength = 1246;
constexpr int kMovementCodeCount = 30;
constexpr int kOnHandPartCount = 10;

struct StockRecord {
  alignas(8) uint8_t Bytes[kStockRecordLength] = {};

  std::string_view Code() const { return Text(2); }
  std::string_view Description() const { return Text(12); }
  std::string_view Type() const { return Text(43); }
  std::string_view Unit() const { return Text(52); }
  std::string_view MovementCode(int i) const { return Text(686 + 4 * i); }  // i = 1..30

  Real48 OnHandPart(int i) const { return Quantity(972 + 6 * i); }  // i = 1..10
  Real48 RetRecvQty() const { return Quantity(1062); }
  Real48 NetRecvdQty() const { return Quantity(1080); }
  Real48 NetDistQty() const { return Quantity(1092); }
  Real48 RetDistQty() const { return Quantity(1110); }
  Real48 NetAdjustQty() const { return Quantity(1122); }
  Real48 BeginQty() const { return Quantity(1134); }

 private:
  std::string_view Text(int offset) const {
    const int room = kStockRecordLength - offset - 1;
    const int length = Bytes[offset] < room ? Bytes[offset] : room;
    return {reinterpret_cast<const char*>(Bytes + offset + 1), static_cast<size_t>(length)};
  }
  Real48 Quantity(int offset) const {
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
