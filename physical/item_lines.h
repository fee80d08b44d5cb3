// The lines of one stock item in the physical inventory report: the item
// line, where a zero quantity shows as "--", and for an item with a "Tki" or
// "Tko" movement an adjustment line whose quantity also goes into the
// report's total adjustment quantity.
#pragma once

#include "stock/stock_record.h"

namespace physical {

// True when one of the 30 movement codes is exactly "Tko" or "Tki".
bool HasAdjustMovement(const stock::StockRecord& item);

// Prints CurrentStock's lines, with the ItemQuantities AccumulateItem decoded
// from it in the quantity blocks.
void PrintItemLines();

}  // namespace physical
