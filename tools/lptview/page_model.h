// What a printer stream puts on paper: sheets, each a list of printed lines
// from the top, each line a set of text runs at their positions. The
// interpreter builds it; the text, PDF and PNG renderers only read it.
#pragma once

#include <string>
#include <vector>

namespace lptview {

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
// of a run (they are printed, and underlined when underline is on).
struct TextRun {
  int X = 0;
  RunStyle Style;
  std::u32string Text;

  int EndX() const { return X + Style.Advance * static_cast<int>(Text.size()); }
};

// One line position of the print head: `Y` units below the top of the
// sheet. Runs are in the order they were printed; later runs may strike over
// earlier ones (carriage return or backspace). A line with no runs is a line
// the paper was fed past without printing.
struct PrintedLine {
  int Y = 0;
  std::vector<TextRun> Runs;
};

struct Sheet {
  std::vector<PrintedLine> Lines;
};

// A control code the printer was sent but the preview does not show, with
// how often it came. `Name` is e.g. "ESC q" or "BEL", `Reason` e.g. "unknown"
// or what the code would have done.
struct SkippedCode {
  std::string Name;
  std::string Reason;
  int Count = 0;
};

struct Document {
  std::vector<Sheet> Sheets;          // at least one
  std::vector<SkippedCode> Skipped;  // in the order first met
};

}  // namespace lptview
