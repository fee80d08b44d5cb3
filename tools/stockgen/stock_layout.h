// Where each field of a stock record lies: the one place that knows the
// 1246-byte layout. Everything not named here is reserved and stays zero.
//
// Strings are CountedStrings (a length byte, then Capacity characters);
// quantities are 6-byte Real48 values.
#pragma once

#include <cstddef>

namespace stockgen::layout {

inline constexpr size_t kRecordLength = 1246;

inline constexpr size_t kCodeOffset = 2;
inline constexpr size_t kCodeCapacity = 9;

inline constexpr size_t kDescriptionOffset = 12;
inline constexpr size_t kDescriptionCapacity = 30;

inline constexpr size_t kTypeOffset = 43;
inline constexpr size_t kTypeCapacity = 8;

// The readers take only as many unit characters as the length byte gives, so
// the capacity is ours to choose; four holds every unit we write ("ROLL").
inline constexpr size_t kUnitOffset = 52;
inline constexpr size_t kUnitCapacity = 4;

inline constexpr int kMovementSlots = 30;
inline constexpr size_t kMovementCapacity = 3;
// Movement slot 1..30.
constexpr size_t MovementOffset(int slot) { return 686 + 4 * static_cast<size_t>(slot); }

inline constexpr int kOnHandParts = 10;
// On-hand part 1..10.
constexpr size_t OnHandPartOffset(int part) { return 972 + 6 * static_cast<size_t>(part); }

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
static_assert(kUnitOffset + 1 + kUnitCapacity <= MovementOffset(1));
static_assert(MovementOffset(kMovementSlots) + 1 + kMovementCapacity == 810);
static_assert(OnHandPartOffset(kOnHandParts) + kReal48Width == 1038);
static_assert(kBeginQtyOffset + kReal48Width <= kRecordLength);

}  // namespace stockgen::layout
