#include "tools/lptview/text_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "tools/lptview/utf8.h"

namespace lptview {

namespace {

struct Cell {
  int X = 0;
  int Width = 0;
  char32_t Character = U' ';
};

// The cell of `placed` nearest to `x`.
Cell& Nearest(std::vector<Cell>& placed, int x) {
  auto best = placed.begin();
  for (auto it = placed.begin(); it != placed.end(); ++it) {
    if (std::abs(it->X - x) < std::abs(best->X - x)) best = it;
  }
  return *best;
}

}  // namespace

std::string LineText(const PrintedLine& line) {
  std::vector<Cell> printed;
  for (const auto& run : line.Runs) {
    for (size_t i = 0; i < run.Text.size(); ++i) {
      printed.push_back(
          Cell{run.X + static_cast<int>(i) * run.Style.Advance, run.Style.Advance, run.Text[i]});
    }
  }
  std::stable_sort(printed.begin(), printed.end(),
                   [](const Cell& a, const Cell& b) { return a.X < b.X; });

  std::vector<Cell> placed;
  int end = 0;  // where the last placed cell ends
  for (const Cell& cell : printed) {
    if (!placed.empty() && cell.X < end - cell.Width / 2) {
      Cell& under = Nearest(placed, cell.X);
      if (under.Character == U' ') under.Character = cell.Character;
      continue;
    }
    const int blanks = (cell.X - end + cell.Width / 2) / cell.Width;
    for (int i = 0; i < blanks; ++i) placed.push_back(Cell{end + i * cell.Width, cell.Width, U' '});
    placed.push_back(cell);
    end = cell.X + cell.Width;
  }

  std::string text;
  for (const Cell& cell : placed) AppendUtf8(text, cell.Character);
  return text;
}

// A call of its own, not inlined into main by link-time optimisation: there
// its inner loops were compiled a little worse whenever main grew.
[[gnu::noinline]] std::string RenderText(const Document& document) {
  std::string out;
  for (size_t s = 0; s < document.Sheets.size(); ++s) {
    if (s > 0) out += "\f\n";
    for (const auto& line : document.Sheets[s].Lines) {
      out += LineText(line);
      out += '\n';
    }
  }
  return out;
}

}  // namespace lptview
