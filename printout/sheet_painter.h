// Draws one sheet with cairo, in points from the sheet's top left corner:
// every run in DejaVu Sans Mono stretched or squeezed to its cell width (as a
// dot-matrix head widens and narrows the same character matrix), bold and
// italic from the font's faces, underline as a line under the cells.
#pragma once

#include <cairo.h>

#include <string>

#include "printout/page_model.h"
#include "printout/paper.h"

namespace printout {

inline constexpr const char* kFontFamily = "DejaVu Sans Mono";

// Keeps the storage of a run's UTF-8 from run to run.
class SheetPainter {
 public:
  void Paint(cairo_t* cr, const Paper& paper, const Sheet& sheet);

 private:
  void PaintRun(cairo_t* cr, const TextRun& run, std::u32string_view text, double x, double baseline);

  std::string utf8_;
};

}  // namespace printout
