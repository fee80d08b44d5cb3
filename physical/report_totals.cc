/*
 * Adds the current stock item into a group sum and a report sum kept side by side, so that a
 * group's sum can be cleared while the report's runs on. Each call adds the item again, so an item
 * counted twice doubles in both sums; only ItemOnHand starts afresh.
 */
#include "physical/report_totals.h"

#include "stock/stock_files.h"

namespace physical {

QuantityTotals GroupTotals;
QuantityTotals GrandTotals;
double TotalAdjustQty = 0;
double ItemOnHand = 0;

namespace {

// One item's five movement quantities, decoded once for both sums.
struct Movements {
  double Begin, NetDist, NetRecvd, RetRecv, RetDist;
};

void AddMovements(QuantityTotals& totals, const Movements& item) {
  totals.Begin += item.Begin;
  totals.NetDist += item.NetDist;
  totals.NetRecvd += item.NetRecvd;
  totals.RetRecv += item.RetRecv;
  totals.RetDist += item.RetDist;
}

}  // namespace

void ClearGroupTotals() { GroupTotals = QuantityTotals{}; }

void ClearGrandTotals() {
  GrandTotals = QuantityTotals{};
  TotalAdjustQty = 0;
}

void AccumulateItem() {
  const stock::StockRecord& item = stock::CurrentStock;
  const Movements movements{item.BeginQty().Value(), item.NetDistQty().Value(), item.NetRecvdQty().Value(),
                            item.RetRecvQty().Value(), item.RetDistQty().Value()};
  AddMovements(GroupTotals, movements);
  AddMovements(GrandTotals, movements);
  ItemOnHand = 0;
  // Parts count from 1, the last included. Parts 5, 3 and then zeros leave ItemOnHand at 8 and
  // raise both on-hand sums by 8.
  for (int i = 1; i <= stock::kOnHandPartCount; ++i) {
    const double part = item.OnHandPart(i).Value();
    ItemOnHand += part;
    GroupTotals.OnHand += part;
    GrandTotals.OnHand += part;
  }
}

}  // namespace physical
