// What a printer stream puts on paper, one sheet at a time: the sheet's
// printed lines from the top, each line a set of text runs at their
// positions. The interpreter fills it; the renderers only read it.
//
// Flat, so that a sheet costs no allocation once the storage of the first
// sheets is there: the lines, the runs of all lines and the characters of
// all runs each sit in one array, and Clear keeps their capacity.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace printout {

// How the characters of a run look. `Advance` is the width of one character
// cell (units, see units.h); it carries the pitch, condensed and double width.
struct RunStyle {
  int Advance = 108;
  bool Bold = false;  // emphasized or double-strike
  bool Italic = false;
  bool Underline = false;

  bool operator==(const RunStyle&) const = default;
};

// Characters printed one after another, each in a cell `Style.Advance` wide,
// the first one starting `X` units right of the left margin. Blanks are part
// of a run (they are printed, and underlined when underline is on). The
// characters are the sheet's (Sheet::Text).
struct TextRun {
  int X = 0;
  RunStyle Style;
  uint32_t FirstCharacter = 0;
  uint32_t CharacterCount = 0;

  int EndX() const { return X + Style.Advance * static_cast<int>(CharacterCount); }
};

// One line position of the print head: `Y` units below the top of the
// sheet. Its runs (Sheet::Runs) are in the order they were printed; later
// runs may strike over earlier ones (carriage return or backspace). A line
// with no runs is a line the paper was fed past without printing.
struct PrintedLine {
  int Y = 0;
  uint32_t FirstRun = 0;
  uint32_t RunCount = 0;
};

// One sheet of paper.
class Sheet {
 public:
  std::span<const PrintedLine> Lines() const { return lines_; }
  std::span<const TextRun> Runs(const PrintedLine& line) const {
    return std::span<const TextRun>(runs_).subspan(line.FirstRun, line.RunCount);
  }
  std::u32string_view Text(const TextRun& run) const {
    return std::u32string_view(characters_).substr(run.FirstCharacter, run.CharacterCount);
  }
  // Any character on it.
  bool Printed() const { return !characters_.empty(); }

  // Building, for the page builder (and tests): runs are added to the end
  // and become a line's when the line is ended.

  // Empties the sheet, keeping the storage.
  void Clear() {
    lines_.clear();
    runs_.clear();
    characters_.clear();
  }
  // A run of `text` after every run so far.
  void AddRun(int x, const RunStyle& style, std::u32string_view text) {
    runs_.push_back(TextRun{x, style, static_cast<uint32_t>(characters_.size()), static_cast<uint32_t>(text.size())});
    characters_.append(text);
  }
  // One more character of the last run.
  void AppendCharacter(char32_t c) {
    characters_.push_back(c);
    ++runs_.back().CharacterCount;
  }
  // The last run added; there is one.
  const TextRun& LastRun() const { return runs_.back(); }
  // How many runs were added, ended lines' or not.
  uint32_t RunTotal() const { return static_cast<uint32_t>(runs_.size()); }
  // A line at `y` of the runs from `firstRun` to the last one added.
  void EndLine(int y, uint32_t firstRun) { lines_.push_back(PrintedLine{y, firstRun, RunTotal() - firstRun}); }

 private:
  std::vector<PrintedLine> lines_;
  std::vector<TextRun> runs_;
  std::u32string characters_;
};

// A control code the printer was sent but the preview does not show, with
// how often it came. `Name` is e.g. "ESC q" or "BEL", `Reason` e.g. "unknown"
// or what the code would have done.
struct SkippedCode {
  std::string Name;
  std::string Reason;
  int Count = 0;
};

}  // namespace printout
