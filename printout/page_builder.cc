#include "printout/page_builder.h"

#include <algorithm>

namespace printout {

PageBuilder::PageBuilder(int sheetLength, int topMargin, SheetSink& sheets)
    : sheetLength_(sheetLength), topMargin_(topMargin), sheets_(sheets), lineY_(topMargin) {}

void PageBuilder::Print(char32_t c, const RunStyle& style, int lineSpacing) {
  if (LineHasRuns()) {
    const TextRun& last = sheet_.LastRun();
    if (last.Style == style && last.EndX() == x_) {
      sheet_.AppendCharacter(c);
      x_ += style.Advance;
      return;
    }
  } else if (lineY_ > topMargin_ && lineY_ + lineSpacing > sheetLength_) {
    // Only the first character of a line decides where the line goes. The
    // first line of a sheet stays even when it is taller than the sheet:
    // the next sheet would have no more room for it.
    EjectSheet();
  }
  sheet_.AddRun(x_, style, std::u32string_view(&c, 1));
  x_ += style.Advance;
}

void PageBuilder::MoveTo(int x) { x_ = std::max(0, x); }

void PageBuilder::EndLine() {
  sheet_.EndLine(lineY_, lineFirstRun_);
  lineFirstRun_ = sheet_.RunTotal();
}

void PageBuilder::Feed(int distance) {
  const int y = lineY_ + distance;
  EndLine();
  lineY_ = y;
  if (y >= sheetLength_) EjectSheet();
}

void PageBuilder::FormFeed() {
  if (LineHasRuns()) EndLine();
  EjectSheet();
}

// The line under the head has no runs here: Print ejects before its first
// one, Feed and FormFeed end it first.
void PageBuilder::EjectSheet() {
  sheets_.TakeSheet(sheet_);
  anySheetOut_ = true;
  sheet_.Clear();
  lineFirstRun_ = 0;
  lineY_ = topMargin_;
}

void PageBuilder::Finish() {
  if (LineHasRuns()) EndLine();
  if (sheet_.Printed() || !anySheetOut_) sheets_.TakeSheet(sheet_);
  anySheetOut_ = true;
  sheet_.Clear();
  lineFirstRun_ = 0;
  lineY_ = topMargin_;
}

}  // namespace printout
