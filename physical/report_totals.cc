#include "physical/report_totals.h"

#include "stock/stock_files.h"

namespace physical {

QuantityTotals GroupTotals;
QuantityTotals GrandTotals;
double TotalAdjustQty = 0;
double ItemOnHand = 0;

namespace {

void AddMovements(QuantityTotals& totals, const stock::StockRecord& item) {
  totals.Begin += item.BeginQty().Value();
  totals.NetDist += item.NetDistQty().Value();
  totals.NetRecvd += item.NetRecvdQty().Value();
  totals.RetRecv += item.RetRecvQty().Value();
  totals.RetDist += item.RetDistQty().Value();
}

}  // namespace

void ClearGroupTotals() { GroupTotals = QuantityTotals{}; }

void ClearGrandTotals() {
  GrandTotals = QuantityTotals{};
  TotalAdjustQty = 0;
}

void AccumulateItem() {
  const stock::StockRecord& item = stock::CurrentStock;
  AddMovements(GroupTotals, item);
  AddMovements(GrandTotals, item);
  ItemOnHand = 0;
  for (int i = 1; i <= stock::kOnHandPartCount; ++i) {
    const double part = item.OnHandPart(i).Value();
    ItemOnHand += part;
    GroupTotals.OnHand += part;
    GrandTotals.OnHand += part;
  }
}

}  // namespace physical
