// One stock item as the generator makes it, before it becomes a record.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "format/stock_layout.h"

namespace stockgen {

namespace layout = format::stock_layout;

// Quantities are kept in hundredths so that every value has exactly the two
// decimals a clerk would have typed; they become Real48 only in the record.
using Hundredths = int64_t;

// What a movement slot records. The reports single out the stock-take codes
// Tki and Tko, matched with their case, so the slips that differ only in case
// are kinds of their own.
enum class Movement : uint8_t {
  kNone,         // an empty slot
  kReceived,     // "Rcv"
  kDistributed,  // "Dst"
  kReturned,     // "Ret"
  kTransferred,  // "Trf"
  kAdjusted,     // "Adj"
  kTakeIn,       // "Tki"
  kTakeOut,      // "Tko"
  kTakeInSlip,   // "tki": keyed in lowercase, not a stock-take code
  kTakeOutSlip,  // "TKO": keyed in capitals, not a stock-take code
};

// The text the record holds for `movement`; empty for None.
std::string_view MovementText(Movement movement);

// True for the codes the reports treat as a stock take.
constexpr bool IsStockTake(Movement movement) {
  return movement == Movement::kTakeIn || movement == Movement::kTakeOut;
}

struct StockItem {
  std::string Code;         // at most 9 characters
  std::string Description;  // at most 30
  std::string Type;         // at most 8
  std::string Unit;         // at most 4

  Hundredths BeginQty = 0;
  Hundredths NetRecvdQty = 0;
  Hundredths NetDistQty = 0;
  Hundredths RetDistQty = 0;
  Hundredths RetRecvQty = 0;
  Hundredths NetAdjustQty = 0;
  // The on-hand quantity is their sum; part 1 is OnHandParts[0].
  std::array<Hundredths, layout::kOnHandPartCount> OnHandParts{};

  // Slot 1 is Movements[0].
  std::array<Movement, layout::kMovementCodeCount> Movements{};

  Hundredths OnHand() const;
  bool HasStockTake() const;

  bool operator==(const StockItem&) const = default;
};

}  // namespace stockgen
