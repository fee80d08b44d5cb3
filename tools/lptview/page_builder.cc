#include "tools/lptview/page_builder.h"

#include <algorithm>
#include <utility>

namespace lptview {

PageBuilder::PageBuilder(int sheet_length) : sheet_length_(sheet_length) {}

void PageBuilder::Print(char32_t c, const RunStyle& style, int line_spacing) {
  if (line_.Runs.empty() && line_.Y > 0 && line_.Y + line_spacing > sheet_length_) {
    EjectSheet();
  }
  if (!line_.Runs.empty()) {
    TextRun& last = line_.Runs.back();
    if (last.Style == style && last.EndX() == x_) {
      last.Text += c;
      x_ += style.Advance;
      return;
    }
  }
  line_.Runs.push_back(TextRun{x_, style, std::u32string(1, c)});
  x_ += style.Advance;
}

void PageBuilder::MoveTo(int x) { x_ = std::max(0, x); }

void PageBuilder::Feed(int distance) {
  const int y = line_.Y + distance;
  sheet_.Lines.push_back(std::move(line_));
  line_ = PrintedLine{y, {}};
  if (y >= sheet_length_) EjectSheet();
}

void PageBuilder::FormFeed() {
  if (!line_.Runs.empty()) sheet_.Lines.push_back(std::move(line_));
  line_ = PrintedLine{};
  EjectSheet();
}

void PageBuilder::EjectSheet() {
  sheets_.push_back(std::move(sheet_));
  sheet_ = Sheet{};
  line_.Y = 0;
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
