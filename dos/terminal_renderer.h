// Draws a ScreenModel on an ANSI terminal, or on a console of cells (a
// Windows console, Env::OutputTakesCells).
//
// It remembers what the terminal shows (the front buffer) and sends only the
// cells that differ, each run of them with one cursor move and a colour
// change only where the colour changes, all in one write. A console of
// cells gets the rows that differ, each run of them in one call, and the
// cursor only when it moved: no escape sequence reaches it.
#pragma once

#include <string>

#include "platform/env.h"
#include "dos/screen_model.h"

namespace platform {

class TerminalRenderer {
 public:
  // Forgets what the terminal shows: the next Present clears it and draws
  // every cell.
  void Restart();
  // Brings the terminal up to the model and puts its cursor at the model's.
  void Present(const ScreenModel& model, Env* env);
  // Plain colours, visible cursor, terminal cursor on the line after the
  // model's last non-blank row, so that the shell prompt does not land on
  // the picture. Call after a final Present.
  void Finish(const ScreenModel& model, Env* env);

 private:
  void PresentCells(const ScreenModel& model, Env* env);
  void MoveTo(int x, int y);
  void SetColours(uint8_t attr);

  Cell front_[kScreenRows][kScreenColumns];
  bool frontKnown_ = false;
  // Where the terminal's cursor is and which colours it writes with, when
  // known (-1 when not).
  int termX_ = -1;
  int termY_ = -1;
  int termAttr_ = -1;
  std::string out_;
};

}  // namespace platform
