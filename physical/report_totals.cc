#include "physical/report_totals.h"

#include "stock/stock_files.h"

namespace physical {

QuantityColumns GroupTotals;
QuantityColumns GrandTotals;
double TotalAdjustQty = 0;
QuantityColumns ItemQuantities;

namespace {

void AddMovements(QuantityColumns& totals, const QuantityColumns& item) {
  totals.Begin += item.Begin;
  totals.NetDist += item.NetDist;
  totals.NetRecvd += item.NetRecvd;
  totals.RetRecv += item.RetRecv;
  totals.RetDist += item.RetDist;
}

}  // namespace

void ClearGroupTotals() { GroupTotals = QuantityColumns{}; }

void ClearGrandTotals() {
  GrandTotals = QuantityColumns{};
  TotalAdjustQty = 0;
}

void AccumulateItem() {
  const stock::StockRecord& item = stock::CurrentStock;
  QuantityColumns& quantities = ItemQuantities;
  quantities.Begin = item.BeginQty();
  quantities.NetRecvd = item.NetRecvdQty();
  quantities.NetDist = item.NetDistQty();
  quantities.RetDist = item.RetDistQty();
  quantities.RetRecv = item.RetRecvQty();
  AddMovements(GroupTotals, quantities);
  AddMovements(GrandTotals, quantities);

  // A zero of either sign added to a sum that started from +0 leaves it as
  // it was, bit for bit (x + -0 is x; +0 + +0 is +0, and no such sum is ever
  // -0), so only the parts that hold a number are decoded and added: most
  // items keep their stock in the first part alone.
  double onHand = 0;
  double groupOnHand = GroupTotals.OnHand;
  double grandOnHand = GrandTotals.OnHand;
  // Unrolled: a zero part then costs the test of its byte and nothing else.
#pragma GCC unroll 10
  for (int i = 1; i <= stock::kOnHandPartCount; ++i) {
    if (item.OnHandPartIsZero(i)) continue;
    const double value = item.OnHandPart(i);
    onHand += value;
    groupOnHand += value;
    grandOnHand += value;
  }
  quantities.OnHand = onHand;
  GroupTotals.OnHand = groupOnHand;
  GrandTotals.OnHand = grandOnHand;
}

}  // namespace physical
