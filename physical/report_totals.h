// The sums the physical inventory report carries: per group, for the whole
// report, and the total adjustment quantity; and the current item's
// quantities, decoded once for the sums and read again by its printed line.
// Sums are kept as doubles (every quantity is exact in one) and built in a
// fixed order, one value at a time.
#pragma once

namespace physical {

// The report's six quantity columns, in the order they print.
struct QuantityColumns {
  double Begin = 0;
  double NetRecvd = 0;
  double NetDist = 0;
  double RetDist = 0;
  double RetRecv = 0;
  double OnHand = 0;
};

extern QuantityColumns GroupTotals;
extern QuantityColumns GrandTotals;
extern double TotalAdjustQty;  // over the items that print an adjustment line
// CurrentStock's quantities as AccumulateItem last decoded them: each
// movement quantity as the record holds it (a record's zero, exponent 0 with
// the sign clear, is +0 and nothing else is), OnHand the sum of the ten parts
// from +0, in order (+0 when every part is a zero of either sign).
extern QuantityColumns ItemQuantities;

void ClearGroupTotals();
// Also clears TotalAdjustQty.
void ClearGrandTotals();
// Sets ItemQuantities from CurrentStock and adds them into both totals: the
// five movement quantities each as one value, the on-hand sums its ten parts
// one by one, in order, not its total.
void AccumulateItem();

}  // namespace physical
