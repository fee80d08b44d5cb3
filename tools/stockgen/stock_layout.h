// Where each field of a stock record lies, under the generator's names: the
// layout itself is format/stock_layout.h. Everything not named there is
// reserved and stays zero in what the generator writes.
#pragma once

#include <cstddef>

#include "format/stock_layout.h"

namespace stockgen::layout {

using namespace format::stock_layout;

// The readers take only as many unit characters as the length byte gives, so
// the capacity is ours to choose; four holds every unit we write ("ROLL").
inline constexpr size_t kUnitCapacity = 4;
static_assert(kUnitOffset + 1 + kUnitCapacity <= MovementCodeOffset(1));

inline constexpr int kMovementSlots = kMovementCodeCount;
inline constexpr size_t kMovementCapacity = kMovementCodeCapacity;
inline constexpr int kOnHandParts = kOnHandPartCount;
constexpr size_t MovementOffset(int slot) { return MovementCodeOffset(slot); }

}  // namespace stockgen::layout
