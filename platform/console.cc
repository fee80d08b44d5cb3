/*
 * Keeps the text screen in an in-memory model and shows it on the terminal at a limited rate.
 * Output calls change the model, then go through Touched, which either draws or leaves the change
 * marked for later. PresentScreen draws whatever is still marked. Before InitConsole and after
 * ShutDownConsole, calls still change the model but nothing is drawn.
 */
#include "platform/console.h"

#include <chrono>

#include "platform/decimal_text.h"
#include "platform/env.h"
#include "platform/io_error.h"
#include "platform/screen_model.h"
#include "platform/speaker.h"
#include "platform/terminal_renderer.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// About 30 pictures a second: a report that updates its progress on every
// item must not spend its time drawing.
constexpr auto kFrameInterval = std::chrono::milliseconds(33);
constexpr int kBellHz = 800;

ScreenModel model;
TerminalRenderer renderer;
bool drawing = false;  // stdout is a terminal, between InitConsole and ShutDownConsole
bool changed = false;
Clock::time_point last_drawn;

void Draw(Clock::time_point now) {
  renderer.Present(model, CurrentEnv());
  changed = false;
  last_drawn = now;
}

// After every change of the model. With no terminal watching this is a
// single test.
void Touched() {
  if (!drawing) return;
  changed = true;
  Clock::time_point now = Clock::now();
  // No timer draws a change that comes too early: 10 ms after a picture it only stays marked,
  // until a change at 33 ms or later, PresentScreen or ShutDownConsole shows it.
  if (now - last_drawn >= kFrameInterval) Draw(now);
}

void PutBytes(std::string_view text) {
  for (char c : text) {
    // The bell sounds at once and takes no cell, even when nothing is being drawn.
    if (c == '\a') {
      Sound(kBellHz);
      NoSound();
    } else {
      model.Put(static_cast<uint8_t>(c));
    }
  }
}

void PutRight(std::string_view text, int width) {
  // "42" in width 5 gets three spaces; text as long as the width or longer gets none and is
  // written whole, never cut.
  for (int pad = width - static_cast<int>(text.size()); pad > 0; --pad) model.Put(' ');
  PutBytes(text);
}

// While an I/O error is pending, writes and clears do nothing, but cursor, window and colour calls
// still reach the model.
bool OutputDropped() { return PendingIoError() != 0; }

}  // namespace

void InitConsole() {
  model.Reset();
  renderer.Restart();
  drawing = CurrentEnv()->OutputIsTerminal();
  changed = true;
  last_drawn = Clock::time_point();
}

void ClrScr() {
  if (OutputDropped()) return;
  model.ClearWindow();
  Touched();
}

void ClrEol() {
  if (OutputDropped()) return;
  model.ClearToEndOfLine();
  Touched();
}

void GotoXY(int column, int row) {
  if (model.MoveCursor(column, row)) Touched();
}

// The model counts from 0 across the whole screen, callers from 1 inside the window: cursor 10
// with window left 10 gives 1.
int WhereX() { return model.CursorX() - model.WindowLeft() + 1; }
int WhereY() { return model.CursorY() - model.WindowTop() + 1; }

void Window(int left, int top, int right, int bottom) {
  if (model.SetWindow(left, top, right, bottom)) Touched();
}

void TextColour(int colour) { model.SetTextColour(colour); }
void TextBackground(int colour) { model.SetBackground(colour); }
void LowVideo() { model.ClearBright(); }

void Write(std::string_view text) {
  if (OutputDropped()) return;
  PutBytes(text);
  Touched();
}

void Write(char ch) { Write(std::string_view(&ch, 1)); }

void WriteInt(long value, int width) {
  if (OutputDropped()) return;
  PutRight(DecimalText(value).View(), width);
  Touched();
}

void WriteRight(std::string_view text, int width) {
  if (OutputDropped()) return;
  PutRight(text, width);
  Touched();
}

void WriteLn(std::string_view text) {
  if (OutputDropped()) return;
  PutBytes(text);
  PutBytes("\r\n");
  Touched();
}

void PresentScreen() {
  if (drawing && changed) Draw(Clock::now());
}

void ShutDownConsole() {
  if (drawing) {
    Draw(Clock::now());
    renderer.Finish(model, CurrentEnv());
    drawing = false;
  }
  // Done even when nothing was drawn, since the keyboard can be a terminal while the output is
  // redirected.
  CurrentEnv()->SetRawInput(false);
}

Cell CellAt(int column, int row) {
  // Positions here are 1-based on the whole screen, not the window; one outside it reads as a
  // default blank cell.
  if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return Cell{};
  return model.At(column - 1, row - 1);
}

}  // namespace platform
