/*
 * Sorts a line's characters by position, then walks them left to right, merging overstrikes and
 * filling gaps with blanks. TextSheets puts each sheet's lines through one LineTexter and hands
 * the sink a single write per sheet. Once a write fails, later sheets are skipped.
 */
#include "printout/text_sheets.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "printout/utf8.h"

namespace printout {

namespace {

using Cell = LineTexter::Cell;

// The cell of `placed` nearest to `x`.
Cell& Nearest(std::vector<Cell>& placed, int x) {
  // `placed` must not be empty; on a tie the earlier cell wins.
  auto best = placed.begin();
  for (auto it = placed.begin(); it != placed.end(); ++it) {
    if (std::abs(it->X - x) < std::abs(best->X - x)) best = it;
  }
  return *best;
}

}  // namespace

void LineTexter::AppendLine(const Sheet& sheet, const PrintedLine& line, std::string& out) {
  printed_.clear();
  for (const TextRun& run : sheet.Runs(line)) {
    const std::u32string_view text = sheet.Text(run);
    for (size_t i = 0; i < text.size(); ++i) {
      printed_.push_back(Cell{run.X + static_cast<int>(i) * run.Style.Advance, run.Style.Advance, text[i],
                              static_cast<uint32_t>(printed_.size())});
    }
  }
  // In print order where cells share a place: std::sort with the order as
  // the second key, since std::stable_sort takes a buffer for every line.
  std::sort(printed_.begin(), printed_.end(),
            [](const Cell& a, const Cell& b) { return a.X != b.X ? a.X < b.X : a.Order < b.Order; });

  placed_.clear();
  int end = 0;  // where the last placed cell ends
  for (const Cell& cell : printed_) {
    // Overlap beyond half a width is an overstrike: with end 216 and Width 108, X 161 merges, X
    // 162 gets its own column.
    if (!placed_.empty() && cell.X < end - cell.Width / 2) {
      Cell& under = Nearest(placed_, cell.X);
      if (under.Character == U' ') under.Character = cell.Character;
      continue;
    }
    // Rounds to the nearest count: a gap of 162 at Width 108 gives (162 + 54) / 108 = 2 blanks.
    const int blanks = (cell.X - end + cell.Width / 2) / cell.Width;
    for (int i = 0; i < blanks; ++i) placed_.push_back(Cell{end + i * cell.Width, cell.Width, U' ', 0});
    placed_.push_back(cell);
    end = cell.X + cell.Width;
  }

  for (const Cell& cell : placed_) AppendUtf8(out, cell.Character);
}

std::string LineText(const Sheet& sheet, const PrintedLine& line) {
  LineTexter texter;
  std::string text;
  texter.AppendLine(sheet, line, text);
  return text;
}

void TextSheets::TakeSheet(const Sheet& sheet) {
  if (!failure_.IsOk()) return;
  text_.clear();
  // Written before each later sheet, so the output never ends in a separator.
  if (!first_) text_ += "\f\n";
  first_ = false;
  for (const PrintedLine& line : sheet.Lines()) {
    texter_.AppendLine(sheet, line, text_);
    text_ += '\n';
  }
  failure_ = out_.Write(text_);
}

}  // namespace printout
