// The sums the physical inventory report carries: per group, for the whole
// report, and the total adjustment quantity. Sums are kept as doubles (every
// quantity is exact in one) and built in a fixed order, one value at a time.
#pragma once

namespace physical {

struct QuantityTotals {
  double Begin = 0;
  double NetRecvd = 0;
  double NetDist = 0;
  double RetDist = 0;
  double RetRecv = 0;
  double OnHand = 0;
};

extern QuantityTotals GroupTotals;
extern QuantityTotals GrandTotals;
extern double TotalAdjustQty;  // over the items that print an adjustment line
extern double ItemOnHand;      // the current item's on-hand quantity

void ClearGroupTotals();
// Also clears TotalAdjustQty.
void ClearGrandTotals();
// Adds CurrentStock into both totals and sets ItemOnHand. The on-hand sums
// take the item's ten parts one by one, not its total.
void AccumulateItem();

}  // namespace physical
