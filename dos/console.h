// The text console: an 80 x 25 screen model.
//
// The model is the truth: every write lands in its cells (a code page 437
// character and a colour attribute each), inside the current output window,
// at the cursor. When stdout is a terminal the model is drawn there with ANSI
// escapes, only the cells that changed and at most about 30 times a second;
// the last state is always drawn before the program waits for anything (a
// key, a tone's wait, a printer other than a plain file taking its bytes,
// a printing command ending) and at the end, so that the terminal never
// lags behind a wait. Tests read the model as text.
//
// Columns and rows count from 1. Cursor positions are relative to the output
// window; clearing clears only the window. While an I/O error is pending
// (io_error.h) text output is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cell.h"

namespace platform {

// The colours the programs name; TextColour takes 0..15, TextBackground 0..7.
constexpr int kBlack = 0;
constexpr int kWhite = 15;

// Makes the console ready: whole-screen window, light grey on black, cursor
// home, screen blank. Draws nothing yet.
void InitConsole();

void ClrScr();                        // clears the window, cursor to (1, 1)
void ClrEol();                        // clears from the cursor to the window's right edge
void GotoXY(int column, int row);     // relative to the window; ignored when outside it
int WhereX();                         // cursor column, relative to the window
int WhereY();                         // cursor row, relative to the window
void Window(int left, int top, int right, int bottom);  // screen coordinates; ignored when invalid
void TextColour(int colour);          // 0..15
void TextBackground(int colour);      // 0..7
void LowVideo();                      // clears the bright bit of the text colour

// Writes bytes at the cursor, the cursor moving on. CR returns to column 1,
// LF moves down a row (the window scrolls at its bottom), BS moves back one
// column, BEL rings the bell; every other byte is a code page 437 character.
// Writing past the window's right edge wraps to the next row.
void Write(std::string_view text);
void Write(char ch);
// A number, right-aligned in width columns (a longer one is written whole).
void WriteInt(long value, int width = 0);
// Text right-aligned in width columns.
void WriteRight(std::string_view text, int width);
// Write(text) then CR LF.
void WriteLn(std::string_view text = {});

// --- Fields written again and again: a report's progress, for every item.
// WriteField(column, row, value, width) is GotoXY(column, row) then
// WriteInt(value, width), and the text form GotoXY then WriteRight: every
// cell, the cursor and the terminal end as those calls leave them. While
// nothing looks at the screen, though, the write may wait: a field that
// covers the same cells as the write still waiting on its row replaces it.
// Whatever looks (a picture on the terminal at the frame rate, a wait, the
// dump at the end, reading a cell or the cursor) and every other call here
// first puts the waiting fields into the model. A write that could reach
// cells other than its row's own (one that wraps, a text that moves the
// cursor, a window other than the whole screen, output being dropped) is
// made at once. So a report pays for the screen when someone can see it.
void WriteField(int column, int row, long value, int width);
void WriteField(int column, int row, std::string_view text, int width);

// Brings the terminal up to date now: nothing when stdout is no terminal or
// nothing changed since the last picture. Called before every wait.
void PresentScreen();
// Draws the last state, restores the terminal's modes and colours and puts
// its cursor below the screen. Called once at the end of the process.
void ShutDownConsole();

// --- Reading the model (tests, screen dump).
Cell CellAt(int column, int row);     // screen coordinates
// Row text as UTF-8, frame characters as box drawing, trailing blanks removed.
std::string RowText(int row);
// The 25 rows, each ending with LF.
std::string ScreenText();
// Writes ScreenText() to a file, closed: 0, or the error number of the
// step that failed.
int DumpScreen(const char* path);

}  // namespace platform
