// Draws one sheet with cairo, in points from the sheet's top left corner:
// every run in DejaVu Sans Mono stretched or squeezed to its cell width (as a
// dot-matrix head widens and narrows the same character matrix), bold and
// italic from the font's faces, underline as a line under the cells.
#pragma once

#include <cairo.h>

#include "tools/lptview/page_model.h"
#include "tools/lptview/paper.h"

namespace lptview {

inline constexpr const char* kFontFamily = "DejaVu Sans Mono";

void PaintSheet(cairo_t* cr, const Paper& paper, const Sheet& sheet);

}  // namespace lptview
