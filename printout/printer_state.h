// The settings an Epson-compatible printer keeps between characters: pitch,
// print modes, line spacing and tab stops.
#pragma once

#include <vector>

#include "printout/page_model.h"
#include "printout/units.h"

namespace printout {

enum class Pitch { kPica, kElite, kFifteen };  // 10, 12 and 15 characters per inch

struct PrinterState {
  Pitch CharacterPitch = Pitch::kPica;
  bool Condensed = false;    // SI: 17.1 per inch from pica, 20 from elite; none at 15
  bool Wide = false;         // ESC W 1: double width until ESC W 0
  bool WideLine = false;     // SO: double width until DC4 or the end of the line
  bool Emphasized = false;
  bool DoubleStrike = false;
  bool Italic = false;
  bool Underline = false;
  int LineSpacing = kUnitsPerInch / 6;
  std::vector<int> TabStops = DefaultTabStops();  // units from the left margin, ascending

  // The settings at power on (ESC @), the tab stops' storage kept.
  void Reset();

  // One character cell without double width.
  int BaseCellWidth() const;
  // One character cell as it prints now.
  int CellWidth() const;
  RunStyle Style() const;

  // A stop every 8 pica characters, across 8 inches.
  static std::vector<int> DefaultTabStops();
};

}  // namespace printout
