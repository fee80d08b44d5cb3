#include "dos/terminal_renderer.h"

#include "text/record_code_page.h"
#include "text/code_page.h"
#include "text/decimal_text.h"

namespace platform {
namespace {

constexpr int kMaxRewrite = 4;

// ANSI colour number (0..7) of a PC colour (0..7): the PC counts blue, green,
// red as bits 0, 1, 2; ANSI counts red, green, blue.
constexpr int AnsiColour(int pcColour) {
  return ((pcColour & 1) << 2) | (pcColour & 2) | ((pcColour & 4) >> 2);
}

bool IsBlank(const Cell& cell) {
  return (cell.Ch == ' ' || cell.Ch == 0 || cell.Ch == 255) && (cell.Attr & 0x70) == 0;
}

}  // namespace

void TerminalRenderer::Restart() {
  frontKnown_ = false;
  termX_ = termY_ = termAttr_ = -1;
}

void TerminalRenderer::MoveTo(int x, int y) {
  if (x == termX_ && y == termY_) return;
  out_ += "\x1b[";
  out_ += text::DecimalText(y + 1).View();
  out_ += ';';
  out_ += text::DecimalText(x + 1).View();
  out_ += 'H';
  termX_ = x;
  termY_ = y;
}

void TerminalRenderer::SetColours(uint8_t attr) {
  if (attr == termAttr_) return;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  out_ += "\x1b[";
  out_ += text::DecimalText((fg < 8 ? 30 : 90) + AnsiColour(fg & 7)).View();
  out_ += ';';
  out_ += text::DecimalText(40 + AnsiColour(bg)).View();
  out_ += 'm';
  termAttr_ = attr;
}

void TerminalRenderer::PresentCells(const ScreenModel& model, Env* env) {
  const auto rowShown = [&](int y) {
    if (!frontKnown_) return false;
    for (int x = 0; x < kScreenColumns; ++x) {
      if (!(model.At(x, y) == front_[y][x])) return false;
    }
    return true;
  };
  for (int y = 0; y < kScreenRows;) {
    if (rowShown(y)) {
      ++y;
      continue;
    }
    int end = y + 1;
    while (end < kScreenRows && !rowShown(end)) ++end;
    for (int row = y; row < end; ++row) {
      for (int x = 0; x < kScreenColumns; ++x) front_[row][x] = model.At(x, row);
    }
    env->DrawScreenRows(y, end - y, &model.At(0, y));
    y = end;
  }
  frontKnown_ = true;
  if (model.CursorX() == termX_ && model.CursorY() == termY_) return;
  termX_ = model.CursorX();
  termY_ = model.CursorY();
  env->PlaceScreenCursor(termX_, termY_);
}

void TerminalRenderer::Present(const ScreenModel& model, Env* env) {
  if (env->OutputTakesCells()) {
    PresentCells(model, env);
    return;
  }
  if (out_.capacity() == 0) out_.reserve(32 * 1024);
  out_.clear();
  if (!frontKnown_) {
    // Main screen, cleared once; every cell is drawn below, since what the
    // terminal shows after a clear depends on its own default colours.
    out_ += "\x1b[0m\x1b[H\x1b[2J";
    termX_ = termY_ = 0;
    termAttr_ = -1;
  }
  bool cursorHidden = false;
  const text::CodePage page = text::RecordCodePage();
  for (int y = 0; y < kScreenRows; ++y) {
    for (int x = 0; x < kScreenColumns; ++x) {
      const Cell& cell = model.At(x, y);
      if (frontKnown_ && cell == front_[y][x]) continue;
      if (!cursorHidden) {
        out_ += "\x1b[?25l";
        cursorHidden = true;
      }
      // A few unchanged cells in the colour at hand cost less written again
      // than jumped over.
      if (y == termY_ && x > termX_ && x - termX_ <= kMaxRewrite) {
        bool sameColour = true;
        for (int gap = termX_; gap < x; ++gap) sameColour &= front_[y][gap].Attr == termAttr_;
        if (sameColour) {
          for (int gap = termX_; gap < x; ++gap) out_ += text::CodePageToUtf8(page, front_[y][gap].Ch);
          termX_ = x;
        }
      }
      MoveTo(x, y);
      SetColours(cell.Attr);
      out_ += text::CodePageToUtf8(page, cell.Ch);
      front_[y][x] = cell;
      // Past the last column terminals disagree about where the cursor is.
      if (++termX_ >= kScreenColumns) termX_ = termY_ = -1;
    }
  }
  frontKnown_ = true;
  MoveTo(model.CursorX(), model.CursorY());
  if (cursorHidden) out_ += "\x1b[?25h";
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
  if (env->OutputTakesCells()) {
    env->LeaveScreen(last);
    Restart();
    return;
  }
  out_.clear();
  out_ += "\x1b[0m\x1b[?25h";
  termX_ = termY_ = -1;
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
