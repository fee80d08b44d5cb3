// The paper in the printer and the carriage over it.
#pragma once

#include <optional>
#include <string_view>

#include "printout/units.h"

namespace printout {

struct Paper {
  std::string_view Name;
  int Width = 0;   // units
  int Height = 0;  // units: the form length; the paper moves to the next sheet after it
  // Where the left margin (column 1) lies on the sheet.
  int LeftMargin = kUnitsPerInch / 4;
  // How far below a sheet's top edge its first line is printed: where the
  // paper was lined up under the head (top of form). The lines of a sheet
  // fill the rest of it, from there to its end.
  int TopMargin = 0;
  // How far the head can print from the left margin: 8 inch, 80 columns of
  // 10 per inch or 137 condensed. A character that would pass it goes to the
  // start of the next line.
  int CarriageWidth = 8 * kUnitsPerInch;
};

// Continuous 8.5 x 11 inch fanfold paper, the default.
Paper FanfoldPaper();

// "fanfold", "a4" or "letter" (either case); nothing for any other name.
std::optional<Paper> PaperNamed(std::string_view name);

}  // namespace printout
