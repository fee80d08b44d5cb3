#include "platform/terminal_renderer.h"

#include "platform/cp437.h"
#include "platform/decimal_text.h"

namespace platform {
namespace {

constexpr int kMaxRewrite = 4;

// ANSI colour number (0..7) of a PC colour (0..7): the PC counts blue, green,
// red as bits 0, 1, 2; ANSI counts red, green, blue.
constexpr int AnsiColour(int pc_colour) {
  return ((pc_colour & 1) << 2) | (pc_colour & 2) | ((pc_colour & 4) >> 2);
}

bool IsBlank(const Cell& cell) {
  return (cell.ch == ' ' || cell.ch == 0 || cell.ch == 255) && (cell.attr & 0x70) == 0;
}

}  // namespace

void TerminalRenderer::Restart() {
  front_known_ = false;
  term_x_ = term_y_ = term_attr_ = -1;
}

void TerminalRenderer::MoveTo(int x, int y) {
  if (x == term_x_ && y == term_y_) return;
  out_ += "\x1b[";
  out_ += DecimalText(y + 1).View();
  out_ += ';';
  out_ += DecimalText(x + 1).View();
  out_ += 'H';
  term_x_ = x;
  term_y_ = y;
}

void TerminalRenderer::SetColours(uint8_t attr) {
  if (attr == term_attr_) return;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  out_ += "\x1b[";
  out_ += DecimalText((fg < 8 ? 30 : 90) + AnsiColour(fg & 7)).View();
  out_ += ';';
  out_ += DecimalText(40 + AnsiColour(bg)).View();
  out_ += 'm';
  term_attr_ = attr;
}

void TerminalRenderer::Present(const ScreenModel& model, Env* env) {
  if (out_.capacity() == 0) out_.reserve(32 * 1024);
  out_.clear();
  if (!front_known_) {
    // Main screen, cleared once; every cell is drawn below, since what the
    // terminal shows after a clear depends on its own default colours.
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    term_x_ = term_y_ = 0;
    term_attr_ = -1;
  }
  bool cursor_hidden = false;
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenColumns; ++x) {
      const Cell& cell = model.At(x, y);
      if (front_known_ && cell == front_[y][x]) continue;
      if (!cursor_hidden) {
        out_ += "\x1b[?25l";
        cursor_hidden = true;
      }
      // A few unchanged cells in the colour at hand cost less written again
      // than jumped over.
      if (y == term_y_ && x > term_x_ && x - term_x_ <= kMaxRewrite) {
        bool same_colour = true;
        for (int gap = term_x_; gap < x; ++gap) same_colour &= front_[y][gap].attr == term_attr_;
        if (same_colour) {
          for (int gap = term_x_; gap < x; ++gap) out_ += Cp437ToUtf8(front_[y][gap].ch);
          term_x_ = x;
        }
      }
      MoveTo(x, y);
      SetColours(cell.attr);
      out_ += Cp437ToUtf8(cell.ch);
      front_[y][x] = cell;
      // Past the last column terminals disagree about where the cursor is.
      if (++term_x_ >= kScreenColumns) term_x_ = term_y_ = -1;
    }
  }
  front_known_ = true;
  MoveTo(model.CursorX(), model.CursorY());
  if (cursor_hidden) out_ += "\x1b[?25h";
  if (!out_.empty()) env->WriteTerminal(out_.data(), out_.size());
}

void TerminalRenderer::Finish(const ScreenModel& model, Env* env) {
  int last = -1;
  for (int y = kScreenRows - 1; y >= 0 && last < 0; --y) {
    for (int x = 0; x < kScreenColumns; ++x) {
      if (!IsBlank(model.At(x, y))) {
        last = y;
        break;
      }
    }
  }
  out_.clear();
  out_ += "\x1b[0m\x1b[?25h";
  term_x_ = term_y_ = -1;
  if (last < 0) {
    MoveTo(0, 0);
  } else {
    // CR LF rather than a move to the row below: it scrolls when the picture
    // reaches the terminal's last line.
    MoveTo(0, last);
    out_ += "\r\n";
  }
  env->WriteTerminal(out_.data(), out_.size());
  Restart();
}

}  // namespace platform
