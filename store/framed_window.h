// Framed windows on the 80 x 25 text screen, drawn with the double-line
// frame characters of code page 437. The fatal report draws its box with them.
#pragma once

#include <cstdint>
#include <string_view>

#include "store/counted_string.h"

namespace store {

struct Rect {
  uint8_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // screen columns and rows, from 1
};

struct FramedWindow {
  Rect Outer;               // the whole box, frame included
  Rect Inner;               // where text goes: two columns and one row inside the frame
  uint8_t TextColour = 0;   // 0..15
  uint8_t Background = 0;   // 0..7
  uint8_t FrameColour = 0;  // 0..15
  CountedString<255> Title;
};

// (high - low + 1) div 2 - width div 2, in 16-bit arithmetic.
int16_t CentreColumn(int16_t width, int16_t low, int16_t high);
// A box w + 1 columns wide and h + 1 rows high, centred across the screen and
// placed 8 rows below the vertical centre. CentredBox(70, 5) = (5, 18, 75, 23).
Rect CentredBox(uint8_t width, uint8_t height);

// Fills in the window, draws it and makes its inner area the output window,
// cursor at (1, 1).
void MakeWindow(FramedWindow& window, std::string_view title, Rect outer, uint8_t textColour,
                uint8_t background, uint8_t frameColour);

}  // namespace store
