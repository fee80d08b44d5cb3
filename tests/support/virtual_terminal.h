// Just enough of an ANSI terminal to replay what the screen renderer sends,
// in a test's own process or from a program run on a pseudo-terminal:
// cursor moves, clear, colours and UTF-8 glyphs, on 80 x 25 cells. The
// bell and the cursor's showing and hiding change no cell. Anything else
// (a glyph past the last column or row, an escape it does not know) fails
// the test, so that a replay never passes by guessing.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dos/console.h"

namespace testing_support {

class VirtualTerminal {
 public:
  VirtualTerminal();

  // Replays `bytes`; a gtest failure where they go beyond what it knows.
  void Feed(std::string_view bytes);

  // Row 1..25 as shown, trailing blanks removed (as a screen dump has it).
  std::string RowText(int row) const;
  // The parameters of the last colour escape before the cell was written
  // ("" before any).
  const std::string& Sgr(int column, int row) const { return sgr_[row - 1][column - 1]; }
  int CursorColumn() const { return x_ + 1; }
  int CursorRow() const { return y_ + 1; }

 private:
  void Control(const std::string& parameters, char final);

  std::array<std::array<std::string, platform::kScreenColumns>, platform::kScreenRows> glyphs_;
  std::array<std::array<std::string, platform::kScreenColumns>, platform::kScreenRows> sgr_;
  std::string colours_;
  int x_ = 0;
  int y_ = 0;
};

}  // namespace testing_support
