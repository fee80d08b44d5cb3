/*
 * Derives the cell width and the run style from the current pitch and mode flags, and puts the
 * settings back to those of power on.
 */
#include "printout/printer_state.h"

#include <vector>

namespace printout {

namespace {

constexpr int kPicaCell = kUnitsPerInch / 10;
constexpr int kEliteCell = kUnitsPerInch / 12;
constexpr int kFifteenCell = kUnitsPerInch / 15;
// Multiplied first: 21 / 360 alone is 0 in integers.
constexpr int kCondensedPicaCell = kUnitsPerInch * 21 / 360;  // 17.14 per inch
constexpr int kCondensedEliteCell = kUnitsPerInch / 20;

}  // namespace

int PrinterState::BaseCellWidth() const {
  switch (CharacterPitch) {
    case Pitch::kPica:
      return Condensed ? kCondensedPicaCell : kPicaCell;
    case Pitch::kElite:
      return Condensed ? kCondensedEliteCell : kEliteCell;
    case Pitch::kFifteen:
      return kFifteenCell;
  }
  return kPicaCell;
}

int PrinterState::CellWidth() const {
  // Both wide modes at once still double the cell only once.
  return (Wide || WideLine) ? 2 * BaseCellWidth() : BaseCellWidth();
}

RunStyle PrinterState::Style() const {
  return RunStyle{CellWidth(), Emphasized || DoubleStrike, Italic, Underline};
}

namespace {

void FillDefaultTabStops(std::vector<int>& stops) {
  stops.clear();
  // The first stop lies 8 cells in, not at the margin, and the bound keeps each one short of 8
  // inches.
  for (int x = 8 * kPicaCell; x < 8 * kUnitsPerInch; x += 8 * kPicaCell) stops.push_back(x);
}

}  // namespace

std::vector<int> PrinterState::DefaultTabStops() {
  std::vector<int> stops;
  FillDefaultTabStops(stops);
  return stops;
}

// Field by field: a new PrinterState would allocate its stops anew, and a
// report may reset the printer on every page.
void PrinterState::Reset() {
  // These values repeat the header's initializers; a setting added there needs its line here, or
  // it survives a reset.
  CharacterPitch = Pitch::kPica;
  Condensed = false;
  Wide = false;
  WideLine = false;
  Emphasized = false;
  DoubleStrike = false;
  Italic = false;
  Underline = false;
  LineSpacing = kUnitsPerInch / 6;
  FillDefaultTabStops(TabStops);
}

}  // namespace printout
