// The four files of a stock database, and the field each index is keyed on.
// Each key length equals its field's capacity, so a field's whole text is
// its key.
#pragma once

#include <span>
#include <string_view>

#include "tools/stockgen/stock_item.h"

namespace stockgen {

inline constexpr std::string_view kDataFileName = "stockdat.dta";

struct StockIndex {
  std::string_view FileName;
  int KeyLength;
  std::string_view (*KeyOf)(const StockItem& item);
};

// codex.idx by Code (9), descx.idx by Description (30), typex.idx by Type (8).
std::span<const StockIndex> StockIndexes();

}  // namespace stockgen
