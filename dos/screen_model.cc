#include "dos/screen_model.h"

#include <algorithm>

namespace platform {

void ScreenModel::Reset() {
  left_ = 0;
  top_ = 0;
  right_ = kScreenColumns - 1;
  bottom_ = kScreenRows - 1;
  attr_ = 0x07;
  ClearWindow();
}

void ScreenModel::Put(uint8_t byte) {
  switch (byte) {
    case '\r':
      x_ = left_;
      return;
    case '\n':
      LineFeed();
      return;
    case '\b':
      if (x_ > left_) --x_;
      return;
    default:
      cells_[y_][x_] = Cell{byte, attr_};
      // The cursor wraps as soon as the last column is written, so writing
      // the window's bottom-right cell scrolls it, as on the PC.
      if (++x_ > right_) {
        x_ = left_;
        LineFeed();
      }
  }
}

namespace {

// CR, LF, BS and the bell: the bytes that do not show as characters.
bool ShowsAsCharacter(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte > '\r' || ((1u << byte) & (1u << '\r' | 1u << '\n' | 1u << '\b' | 1u << '\a')) == 0;
}

}  // namespace

size_t ScreenModel::PutText(std::string_view text) {
  size_t taken = 0;
  while (taken < text.size()) {
    // The characters that go into the row as they are, in one pass: up to
    // the cell before the window's right edge and the first byte that does
    // not show. (A cell's bytes may alias any member, so the loop reads none.)
    const size_t room = std::min(text.size() - taken, static_cast<size_t>(right_ - x_));
    const char* const from = text.data() + taken;
    Cell* const to = &cells_[y_][x_];
    const uint8_t attr = attr_;
    size_t run = 0;
    for (; run < room && ShowsAsCharacter(from[run]); ++run) to[run] = Cell{static_cast<uint8_t>(from[run]), attr};
    x_ += static_cast<int>(run);
    taken += run;
    if (taken == text.size()) break;
    // Then a cursor move or the character in the last column, which wraps;
    // or a bell.
    if (text[taken] == '\a') break;
    Put(static_cast<uint8_t>(text[taken++]));
  }
  return taken;
}

void ScreenModel::LineFeed() {
  if (y_ < bottom_) {
    ++y_;
    return;
  }
  for (int y = top_; y < bottom_; ++y) {
    std::copy(&cells_[y + 1][left_], &cells_[y + 1][right_ + 1], &cells_[y][left_]);
  }
  FillRow(bottom_, left_, right_);
}

void ScreenModel::FillRow(int y, int fromX, int toX) {
  std::fill(&cells_[y][fromX], &cells_[y][toX + 1], Cell{' ', attr_});
}

void ScreenModel::ClearWindow() {
  for (int y = top_; y <= bottom_; ++y) FillRow(y, left_, right_);
  x_ = left_;
  y_ = top_;
}

void ScreenModel::ClearToEndOfLine() { FillRow(y_, x_, right_); }

bool ScreenModel::MoveCursor(int column, int row) {
  if (column < 1 || row < 1 || column > right_ - left_ + 1 || row > bottom_ - top_ + 1) return false;
  x_ = left_ + column - 1;
  y_ = top_ + row - 1;
  return true;
}

bool ScreenModel::SetWindow(int left, int top, int right, int bottom) {
  if (left < 1 || top < 1 || right > kScreenColumns || bottom > kScreenRows || left > right ||
      top > bottom) {
    return false;
  }
  left_ = left - 1;
  top_ = top - 1;
  right_ = right - 1;
  bottom_ = bottom - 1;
  x_ = left_;
  y_ = top_;
  return true;
}

}  // namespace platform
