// The paper and the print head: where the next character goes, which sheet
// and line it lands on, and the sheets filled so far. It knows nothing of
// control codes; the interpreter moves it.
#pragma once

#include <vector>

#include "tools/lptview/page_model.h"

namespace lptview {

class PageBuilder {
 public:
  // `sheet_length`: the form length in units; the paper reaches the next
  // sheet's top after it. `top_margin`: where on every sheet, below its top
  // edge, the first line is printed.
  explicit PageBuilder(int sheetLength, int topMargin = 0);

  // Head position, units right of the left margin.
  int X() const { return x_; }

  // Prints `c` at the head and moves the head one cell right. A line that
  // does not fit on the rest of the sheet (its top plus `line_spacing` below
  // the sheet's end) is printed at the top of the next sheet instead.
  void Print(char32_t c, const RunStyle& style, int lineSpacing);

  // Moves the head along the line (carriage return, backspace, tab).
  void MoveTo(int x);

  // Moves the paper up by `distance`: the head is on a new line. Reaching the
  // sheet's end goes on to the top of the next sheet.
  void Feed(int distance);

  // Ejects the sheet (even an empty one); the head is at the top of the next.
  void FormFeed();

  // The sheets: every one that was ejected, and the last one when anything
  // was printed on it; a single blank sheet when there is nothing else.
  std::vector<Sheet> Finish();

 private:
  void EjectSheet();

  int sheetLength_;
  int topMargin_;
  std::vector<Sheet> sheets_;
  Sheet sheet_;
  PrintedLine line_;  // the line under the head, not yet in `sheet_`
  int x_ = 0;
};

}  // namespace lptview
