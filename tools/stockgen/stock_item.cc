#include "tools/stockgen/stock_item.h"

#include <algorithm>
#include <numeric>

namespace stockgen {

std::string_view MovementText(Movement movement) {
  switch (movement) {
    case Movement::None:
      return "";
    case Movement::Received:
      return "Rcv";
    case Movement::Distributed:
      return "Dst";
    case Movement::Returned:
      return "Ret";
    case Movement::Transferred:
      return "Trf";
    case Movement::Adjusted:
      return "Adj";
    case Movement::TakeIn:
      return "Tki";
    case Movement::TakeOut:
      return "Tko";
    case Movement::TakeInSlip:
      return "tki";
    case Movement::TakeOutSlip:
      return "TKO";
  }
  return "";
}

Hundredths StockItem::OnHand() const {
  return std::accumulate(OnHandParts.begin(), OnHandParts.end(), Hundredths{0});
}

bool StockItem::HasStockTake() const {
  return std::any_of(Movements.begin(), Movements.end(), IsStockTake);
}

}  // namespace stockgen
