// The fixed parts of the physical inventory report: the page header, the
// group footer and the grand total. Condensed print, 124 columns, lines
// ending CR LF. Quantities stand in 10-column fields on one grid:
//
//   Code# 1-9 | Description 11-40 | Begining 42-51 | Net Recvd 55-64 |
//   Net Dist. 67-76 | Ret.Dist 80-89 | Ret.Recv 93-102 | Net Onhand 107-116 |
//   Unit from 120
#pragma once

#include <cstdint>
#include <string_view>

namespace physical {

inline constexpr int kQuantityWidth = 10;

// gap blanks, then the quantity right-aligned in its field.
void PrintQuantityField(int gap, double value);

// Company line with "Page:" and the number, title, date, rule, column
// header, rule.
void PrintPageHeader(int16_t page);
// Rule, the group's name and totals, rule; then clears the group totals.
void PrintGroupFooter(std::string_view group);
// The grand totals, the equals rule and the total adjustment quantity.
void PrintGrandTotal();

}  // namespace physical
