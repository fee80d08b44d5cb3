// The stock item record: 1246 bytes, packed, integers little-endian. The one
// place that knows where each field lies; everything not named here is
// reserved, carried unread by the reports and written as zeros by the tools.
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
// A counted string is a length byte followed by its capacity in bytes, of
// which the first (length) are the text. A length byte above the capacity
// yields as many characters as it says, as far as the record goes: the
// reports read it so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace format::stock_layout {

inline constexpr size_t kRecordLength = 1246;

inline constexpr size_t kCodeOffset = 2;
inline constexpr size_t kCodeCapacity = 9;
inline constexpr size_t kDescriptionOffset = 12;
inline constexpr size_t kDescriptionCapacity = 30;
inline constexpr size_t kTypeOffset = 43;
inline constexpr size_t kTypeCapacity = 8;
// The reports take only as many unit characters as the length byte gives;
// the capacity the maintaining program used is not known.
inline constexpr size_t kUnitOffset = 52;

inline constexpr int kMovementCodeCount = 30;
inline constexpr size_t kMovementCodeCapacity = 3;
constexpr size_t MovementCodeOffset(int i) { return 686 + 4 * static_cast<size_t>(i); }  // i = 1..30

inline constexpr int kOnHandPartCount = 10;
constexpr size_t OnHandPartOffset(int i) { return 972 + 6 * static_cast<size_t>(i); }  // i = 1..10

inline constexpr size_t kRetRecvQtyOffset = 1062;
inline constexpr size_t kNetRecvdQtyOffset = 1080;
inline constexpr size_t kNetDistQtyOffset = 1092;
inline constexpr size_t kRetDistQtyOffset = 1110;
inline constexpr size_t kNetAdjustQtyOffset = 1122;
inline constexpr size_t kBeginQtyOffset = 1134;

inline constexpr size_t kReal48Width = 6;

static_assert(kCodeOffset + 1 + kCodeCapacity == kDescriptionOffset);
static_assert(kDescriptionOffset + 1 + kDescriptionCapacity == kTypeOffset);
static_assert(kTypeOffset + 1 + kTypeCapacity == kUnitOffset);
static_assert(MovementCodeOffset(1) == 690);
static_assert(MovementCodeOffset(kMovementCodeCount) + 1 + kMovementCodeCapacity == 810);
static_assert(OnHandPartOffset(1) == 978);
static_assert(OnHandPartOffset(kOnHandPartCount) + kReal48Width == 1038);
static_assert(kBeginQtyOffset + kReal48Width <= kRecordLength);

// Writes `text` as the counted string of capacity `capacity` at `offset`:
// the length byte, the text, then zeros up to the capacity. The caller has
// made sure that the text fits and the field lies inside the record.
inline void PutCountedText(uint8_t* record, size_t offset, size_t capacity, std::string_view text) {
  record[offset] = static_cast<uint8_t>(text.size());
  for (size_t i = 0; i < capacity; ++i) record[offset + 1 + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

// The text of the counted string at `offset` of a record.
inline std::string_view CountedText(const uint8_t* record, size_t offset) {
  const size_t room = kRecordLength - offset - 1;
  const size_t length = record[offset] < room ? record[offset] : room;
  return {reinterpret_cast<const char*>(record + offset + 1), length};
}

}  // namespace format::stock_layout
