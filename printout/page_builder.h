// The paper and the print head: where the next character goes, which sheet
// and line it lands on. It knows nothing of control codes; the interpreter
// moves it. Each sheet goes to the SheetSink as soon as it is ejected, and
// its storage is filled again with the next one.
#pragma once

#include <cstdint>

#include "printout/page_model.h"
#include "printout/sheet_sink.h"

namespace printout {

class PageBuilder {
 public:
  // `sheetLength`: the form length in units; the paper reaches the next
  // sheet's top after it. `topMargin`: where on every sheet, below its top
  // edge, the first line is printed.
  PageBuilder(int sheetLength, int topMargin, SheetSink& sheets);

  // Head position, units right of the left margin.
  int X() const { return x_; }

  // Prints `c` at the head and moves the head one cell right. A line that
  // does not fit on the rest of the sheet (its top plus `lineSpacing` below
  // the sheet's end) is printed at the top of the next sheet instead.
  void Print(char32_t c, const RunStyle& style, int lineSpacing);

  // Moves the head along the line (carriage return, backspace, tab).
  void MoveTo(int x);

  // Moves the paper up by `distance`: the head is on a new line. Reaching the
  // sheet's end goes on to the top of the next sheet.
  void Feed(int distance);

  // Ejects the sheet (even an empty one); the head is at the top of the next.
  void FormFeed();

  // The last sheet: every ejected one went out already; this one goes out
  // when anything was printed on it, or when no sheet went out at all (a
  // single blank sheet).
  void Finish();

 private:
  bool LineHasRuns() const { return sheet_.RunTotal() > lineFirstRun_; }
  void EndLine();
  void EjectSheet();

  int sheetLength_;
  int topMargin_;
  SheetSink& sheets_;
  Sheet sheet_;
  // The line under the head: its position, and its runs, the last ones of
  // `sheet_`, from `lineFirstRun_`; not yet one of the sheet's lines.
  int lineY_;
  uint32_t lineFirstRun_ = 0;
  int x_ = 0;
  bool anySheetOut_ = false;
};

}  // namespace printout
