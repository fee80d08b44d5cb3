// The Windows console behind the Env's screen and keys: the one screen the
// programs draw on, and the keys they read, on a machine without termios.
//
// The console's buffer is a grid of cells with the PC's colours, which is
// what the screen model is: its rows go in through WriteConsoleOutputW (the
// code page 437 characters as their Unicode forms), the cursor through
// SetConsoleCursorPosition and SetConsoleCursorInfo. No escape sequence is
// written, so every console draws it alike (conhost, Windows Terminal,
// Wine's), whatever its code page or virtual-terminal mode.
//
// The screen is drawn at the top left of the console's window as the first
// picture finds it, over the rows the window shows (a buffer too small for
// 80 x 25 is made large enough). The console's modes, colours and cursor
// are put back at every end: a normal end, the fatal report's exit, and
// Ctrl-C or the window being closed; the last screen stays, the cursor on
// the row below it, as a terminal's does.
//
// A program alone on its console (started by a double click or a shortcut:
// nobody else had the console when it started) would have its window closed
// with its end, the last screen unread: its end says so and waits for a key.
#pragma once

#include <cstddef>

#include "platform/cell.h"

namespace platform {

// Whether standard input or output is a console (not a file or a pipe).
bool StdinIsConsole();
bool StdoutIsConsole();

// Writes UTF-8 text at the cursor of the console on standard output.
void WriteConsoleText(const char* bytes, size_t n);

// The screen's rows firstRow .. firstRow + count - 1 (0-based), kScreenColumns
// cells each, into the console; the first call clears the window first.
void DrawConsoleRows(int firstRow, int count, const Cell* rows);
// The console's cursor on the screen's cell (x, y), shown.
void PlaceConsoleCursor(int x, int y);
// The cursor at the start of the row below the screen's `lastRow` (-1: the
// screen's top left), shown as it was found.
void LeaveConsoleScreen(int lastRow);

// Key at a time without echo (true), or the input mode found at start
// (false). Ctrl-C stays a signal that ends the program.
void SetConsoleRawInput(bool raw);

// Next key typed at the console as a byte of code page 437 (Enter is CR),
// waiting for it; -1 when the console is gone.
int ReadConsoleKey();

// Puts the console's input mode, colours and cursor back as they were at
// start.
void RestoreConsole();

// Whether the program was the only process on its console when it started,
// keys and screen both the console's: its window closes with its end.
bool ConsoleIsOwnWindow();
// Where the console is the program's own window: the line
// kCloseWindowPrompt below what it shows, then a wait for a key. Called
// last, once the console is restored.
void HoldOwnWindow();

inline constexpr char kCloseWindowPrompt[] = "Press any key to close this window.";

}  // namespace platform
