#include "tools/lptview/page_builder.h"

#include <algorithm>
#include <utility>

namespace lptview {

PageBuilder::PageBuilder(int sheetLength, int topMargin)
    : sheetLength_(sheetLength), topMargin_(topMargin) {
  line_.Y = topMargin_;
}

void PageBuilder::Print(char32_t c, const RunStyle& style, int lineSpacing) {
  if (!line_.Runs.empty()) {
    TextRun& last = line_.Runs.back();
    if (last.Style == style && last.EndX() == x_) {
      last.Text += c;
      x_ += style.Advance;
      return;
    }
  } else if (line_.Y > topMargin_ && line_.Y + lineSpacing > sheetLength_) {
    // Only the first character of a line decides where the line goes. The
    // first line of a sheet stays even when it is taller than the sheet:
    // the next sheet would have no more room for it.
    EjectSheet();
  }
  line_.Runs.push_back(TextRun{x_, style, std::u32string(1, c)});
  x_ += style.Advance;
}

void PageBuilder::MoveTo(int x) { x_ = std::max(0, x); }

void PageBuilder::Feed(int distance) {
  const int y = line_.Y + distance;
  sheet_.Lines.push_back(std::move(line_));
  line_ = PrintedLine{y, {}};
  if (y >= sheetLength_) EjectSheet();
}

void PageBuilder::FormFeed() {
  if (!line_.Runs.empty()) sheet_.Lines.push_back(std::move(line_));
  line_ = PrintedLine{};
  EjectSheet();
}

void PageBuilder::EjectSheet() {
  sheets_.push_back(std::move(sheet_));
  sheet_ = Sheet{};
  line_.Y = topMargin_;
}

std::vector<Sheet> PageBuilder::Finish() {
  if (!line_.Runs.empty()) sheet_.Lines.push_back(std::move(line_));
  line_ = PrintedLine{};
  const bool printed = std::any_of(sheet_.Lines.begin(), sheet_.Lines.end(),
                                   [](const PrintedLine& line) { return !line.Runs.empty(); });
  if (printed || sheets_.empty()) sheets_.push_back(std::move(sheet_));
  sheet_ = Sheet{};
  return std::move(sheets_);
}

}  // namespace lptview
