/*
 * Works out where a box goes, draws it with its title, and leaves output confined to the area
 * inside the frame. MakeWindow fills in every field before OpenWindow, since drawing reads them
 * all. Cursor positions count from the current output window's corner, so drawing switches between
 * the box and the whole screen.
 */
#include "store/framed_window.h"

#include "dos/console.h"

namespace store {
namespace {

constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kHorizontal = static_cast<char>(205);
constexpr char kVertical = static_cast<char>(186);

// Clears the box to its background, draws the frame and the centred title.
void DrawWindow(const FramedWindow& window) {
  using namespace platform;
  const Rect& o = window.Outer;
  Window(o.Left, o.Top, o.Right, o.Bottom);
  TextBackground(window.Background);
  ClrScr();
  TextColour(window.FrameColour);
  // The frame is placed by screen coordinates, so the whole screen must be the window again after
  // the clear.
  Window(1, 1, kScreenColumns, kScreenRows);

  GotoXY(o.Left, o.Top);
  Write(kTopLeft);
  for (int column = o.Left + 1; column <= o.Right - 1; ++column) Write(kHorizontal);
  GotoXY(o.Right, o.Top);
  Write(kTopRight);
  for (int row = o.Top + 1; row <= o.Bottom - 1; ++row) {
    GotoXY(o.Right, row);
    Write(kVertical);
  }
  GotoXY(o.Left, o.Bottom);
  Write(kBottomLeft);
  for (int column = o.Left + 1; column <= o.Right - 1; ++column) Write(kHorizontal);
  Write(kBottomRight);
  for (int row = o.Bottom - 1; row >= o.Top + 1; --row) {
    GotoXY(o.Left, row);
    Write(kVertical);
  }

  Window(o.Left, o.Top, o.Right, o.Bottom);
  // The 2 counts the blanks around the title. An 18-character title in columns 5-75 starts at 35 -
  // 10 = 25, counted from the box's left edge.
  GotoXY(CentreColumn(static_cast<int16_t>(window.Title.Length + 2), o.Left, o.Right), 1);
  TextColour(kWhite);
  Write(' ');
  Write(window.Title.View());
  Write(' ');
  TextColour(window.TextColour);
  TextBackground(window.Background);
}

void OpenWindow(const FramedWindow& window) {
  DrawWindow(window);
  const Rect& i = window.Inner;
  platform::Window(i.Left, i.Top, i.Right, i.Bottom);
  platform::GotoXY(1, 1);
}

}  // namespace

// low is not added back, so the result counts from low as column 1. Each half rounds down
// separately.
int16_t CentreColumn(int16_t width, int16_t low, int16_t high) {
  return static_cast<int16_t>((high - low + 1) / 2 - width / 2);
}

Rect CentredBox(uint8_t width, uint8_t height) {
  Rect r;
  r.Left = static_cast<uint8_t>(CentreColumn(width, 1, 80));
  r.Right = static_cast<uint8_t>(r.Left + width);
  // Height 5 gives 12 - 2 + 8 = 18. Heights above 10 would end below row 25.
  r.Top = static_cast<uint8_t>(CentreColumn(height, 1, 25) + 8);
  r.Bottom = static_cast<uint8_t>(r.Top + height);
  return r;
}

void MakeWindow(FramedWindow& window, std::string_view title, Rect outer, uint8_t textColour,
                uint8_t background, uint8_t frameColour) {
  window = FramedWindow{};
  window.Outer = outer;
  // An outer box of (5, 18, 75, 23) gives (7, 19, 73, 22).
  window.Inner = Rect{static_cast<uint8_t>(outer.Left + 2), static_cast<uint8_t>(outer.Top + 1),
                      static_cast<uint8_t>(outer.Right - 2), static_cast<uint8_t>(outer.Bottom - 1)};
  window.TextColour = textColour;
  window.Background = background;
  window.FrameColour = frameColour;
  window.Title.Assign(title);
  OpenWindow(window);
}

}  // namespace store
