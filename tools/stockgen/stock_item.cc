/*
 * Gives movement kinds their record text and answers two questions about an item from its arrays:
 * total on hand and whether a stock take occurs.
 */
#include "tools/stockgen/stock_item.h"

#include <algorithm>
#include <numeric>

namespace stockgen {

std::string_view MovementText(Movement movement) {
  switch (movement) {
    case Movement::kNone:
      return "";
    case Movement::kReceived:
      return "Rcv";
    case Movement::kDistributed:
      return "Dst";
    case Movement::kReturned:
      return "Ret";
    case Movement::kTransferred:
      return "Trf";
    case Movement::kAdjusted:
      return "Adj";
    case Movement::kTakeIn:
      return "Tki";
    case Movement::kTakeOut:
      return "Tko";
    case Movement::kTakeInSlip:
      return "tki";
    case Movement::kTakeOutSlip:
      return "TKO";
  }
  // Reached only by a value outside the enumeration; without a default case, compilers can warn
  // about an unhandled kind.
  return "";
}

Hundredths StockItem::OnHand() const {
  // The typed zero keeps the sum in 64 bits; a plain 0 would add in int.
  return std::accumulate(OnHandParts.begin(), OnHandParts.end(), Hundredths{0});
}

bool StockItem::HasStockTake() const {
  return std::any_of(Movements.begin(), Movements.end(), IsStockTake);
}

}  // namespace stockgen
