#include "dos/console.h"

#include <chrono>
#include <cstring>

#include "platform/env.h"
#include "dos/io_error.h"
#include "dos/screen_model.h"
#include "dos/speaker.h"
#include "dos/terminal_renderer.h"
#include "dos/waiting_fields.h"
#include "text/decimal_text.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// About 30 pictures a second: a report that updates its progress on every
// item must not spend its time drawing.
constexpr auto kFrameInterval = std::chrono::milliseconds(33);
constexpr int kBellHz = 800;

ScreenModel Model;
TerminalRenderer Renderer;
// Fields written but not yet in the model: every call that looks at the
// model or changes it otherwise settles them first.
WaitingFields Waiting;
bool Drawing = false;  // stdout is a terminal, between InitConsole and ShutDownConsole
bool Changed = false;
Clock::time_point LastDrawn;
constexpr int kChangesPerClockRead = 32;
int ChangesSinceClockRead = 0;

void Settle();

void Draw(Clock::time_point now) {
  Settle();
  Renderer.Present(Model, CurrentEnv());
  Changed = false;
  LastDrawn = now;
}

void CountChange();

// After every change of the model. With no terminal watching this is a
// single test, made where the change is.
inline void Touched() {
  if (Drawing) CountChange();
}

void CountChange() {
  Changed = true;
  // The clock costs more than the change itself: a report that moves the
  // cursor and writes four fields per item looks at it every so many
  // changes. Every wait (a key, a tone, the printer) draws what is pending
  // anyway.
  if (++ChangesSinceClockRead < kChangesPerClockRead) return;
  ChangesSinceClockRead = 0;
  Clock::time_point now = Clock::now();
  if (now - LastDrawn >= kFrameInterval) Draw(now);
}

void PutBytes(std::string_view text) {
  // The model takes the text between bells; the bell is the console's.
  for (size_t taken; (taken = Model.PutText(text)) < text.size(); text.remove_prefix(taken + 1)) {
    Sound(kBellHz);
    NoSound();
  }
}

// A field up to this wide is built whole and put as one piece: the
// progress fields of a report, written for every item.
constexpr int kShortField = 32;

// Text right-aligned in width columns.
void PutRight(std::string_view text, int width) {
  const int pad = width - static_cast<int>(text.size());
  if (pad > 0 && width <= kShortField) {
    char field[kShortField];
    std::memset(field, ' ', sizeof field);
    for (size_t i = 0; i < text.size(); ++i) field[static_cast<size_t>(pad) + i] = text[i];
    PutBytes({field, static_cast<size_t>(width)});
    return;
  }
  for (int blanks = pad; blanks > 0; --blanks) Model.Put(' ');
  PutBytes(text);
}

// A number right-aligned in width columns, its digits written straight
// into a blank field, the sign before them.
void PutInt(long value, int width) {
  if (width > kShortField) {
    PutRight(text::DecimalText(value).View(), width);
    return;
  }
  char field[kShortField];
  std::memset(field, ' ', sizeof field);
  char* const end = field + sizeof field;
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char* begin = text::DigitsBefore(end, magnitude);
  if (value < 0) *--begin = '-';
  if (end - begin < width) begin = end - width;
  PutBytes({begin, static_cast<size_t>(end - begin)});
}

bool OutputDropped() { return PendingIoError() != 0; }

// The waiting fields into the model, as their writes would have put them.
// They were written while output was not dropped, so they go in even if it
// is now.
void PutWaiting(const WaitingFields::Field& field) {
  Model.MoveCursor(field.Column, field.Row);
  if (field.IsNumber) {
    PutInt(field.Value, field.Width);
  } else {
    PutRight(field.TextView(), field.Width);
  }
}

void Settle() {
  if (!Waiting.Any()) return;
  Waiting.Release(PutWaiting, [](int column, int row) { Model.MoveCursor(column, row); });
}

}  // namespace

void InitConsole() {
  Waiting.Clear();
  Model.Reset();
  Renderer.Restart();
  Drawing = CurrentEnv()->OutputIsTerminal();
  Changed = true;
  LastDrawn = Clock::time_point();
  ChangesSinceClockRead = kChangesPerClockRead - 1;  // the first change is drawn at once
}

void ClrScr() {
  Settle();
  if (OutputDropped()) return;
  Model.ClearWindow();
  Touched();
}

void ClrEol() {
  Settle();
  if (OutputDropped()) return;
  Model.ClearToEndOfLine();
  Touched();
}

void GotoXY(int column, int row) {
  Settle();
  if (Model.MoveCursor(column, row)) Touched();
}

int WhereX() {
  Settle();
  return Model.CursorX() - Model.WindowLeft() + 1;
}

int WhereY() {
  Settle();
  return Model.CursorY() - Model.WindowTop() + 1;
}

void Window(int left, int top, int right, int bottom) {
  Settle();
  if (Model.SetWindow(left, top, right, bottom)) Touched();
}

// A field waiting takes the colours of its write: they change only after it
// is in the model.
void TextColour(int colour) {
  Settle();
  Model.SetTextColour(colour);
}

void TextBackground(int colour) {
  Settle();
  Model.SetBackground(colour);
}

void LowVideo() {
  Settle();
  Model.ClearBright();
}

void Write(std::string_view text) {
  Settle();
  if (OutputDropped()) return;
  PutBytes(text);
  Touched();
}

void Write(char ch) { Write(std::string_view(&ch, 1)); }

void WriteInt(long value, int width) {
  Settle();
  if (OutputDropped()) return;
  PutInt(value, width);
  Touched();
}

void WriteRight(std::string_view text, int width) {
  Settle();
  if (OutputDropped()) return;
  PutRight(text, width);
  Touched();
}

void WriteLn(std::string_view text) {
  Settle();
  if (OutputDropped()) return;
  PutBytes(text);
  PutBytes("\r\n");
  Touched();
}

void WriteField(int column, int row, long value, int width) {
  if (Model.WindowIsWholeScreen() && !OutputDropped() && Waiting.Hold(column, row, value, width)) {
    Touched();
    return;
  }
  GotoXY(column, row);
  WriteInt(value, width);
}

void WriteField(int column, int row, std::string_view text, int width) {
  if (Model.WindowIsWholeScreen() && !OutputDropped() && Waiting.Hold(column, row, text, width)) {
    Touched();
    return;
  }
  GotoXY(column, row);
  WriteRight(text, width);
}

void PresentScreen() {
  if (Drawing && Changed) Draw(Clock::now());
}

void ShutDownConsole() {
  if (Drawing) {
    Draw(Clock::now());
    Renderer.Finish(Model, CurrentEnv());
    Drawing = false;
  }
  Settle();
  CurrentEnv()->SetRawInput(false);
}

Cell CellAt(int column, int row) {
  Settle();
  if (column < 1 || row < 1 || column > kScreenColumns || row > kScreenRows) return Cell{};
  return Model.At(column - 1, row - 1);
}

}  // namespace platform
