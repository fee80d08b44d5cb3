// The cells, output window, cursor and colour of the text screen, with the
// rules of a PC text-mode console: what a byte written at the cursor does,
// how the window scrolls, what clearing fills with.
//
// Coordinates here are 0-based screen positions unless a name says
// otherwise; console.h translates to the 1-based, window-relative view.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dos/console.h"

namespace platform {

class ScreenModel {
 public:
  ScreenModel() { Reset(); }

  // Whole-screen window, light grey on black, blank, cursor home.
  void Reset();

  // CR, LF and BS move the cursor; any other byte is a character put at the
  // cursor, which moves on, wrapping at the window's right edge and
  // scrolling at its bottom. (The bell is the console's business.)
  void Put(uint8_t byte);
  // Put for each byte in turn, up to the first bell (BEL, 07), which is left
  // to the caller; returns how many bytes were taken. The characters
  // between cursor moves go into their row in one pass.
  size_t PutText(std::string_view text);
  void ClearWindow();
  void ClearToEndOfLine();
  // Window-relative, 1-based; false (nothing moved) when outside the window.
  bool MoveCursor(int column, int row);
  // Screen coordinates, 1-based; false (nothing changed) when invalid.
  bool SetWindow(int left, int top, int right, int bottom);

  void SetTextColour(int colour) { attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x0F)); }
  void SetBackground(int colour) { attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((colour & 0x07) << 4)); }
  void ClearBright() { attr_ = static_cast<uint8_t>(attr_ & ~0x08); }

  const Cell& At(int x, int y) const { return cells_[y][x]; }
  int CursorX() const { return x_; }
  int CursorY() const { return y_; }
  int WindowLeft() const { return left_; }
  int WindowTop() const { return top_; }
  bool WindowIsWholeScreen() const {
    return left_ == 0 && top_ == 0 && right_ == kScreenColumns - 1 && bottom_ == kScreenRows - 1;
  }

 private:
  void LineFeed();
  void FillRow(int y, int fromX, int toX);

  Cell cells_[kScreenRows][kScreenColumns];
  int left_, top_, right_, bottom_;  // inclusive
  int x_, y_;
  uint8_t attr_;
};

}  // namespace platform
