// The Windows console behind the Env's terminal calls: the one screen the
// programs draw on, and the keys they read, on a machine without termios.
//
// The renderer (terminal_renderer.h) speaks a handful of ANSI sequences
// (cursor position, colours, clear, cursor shown or hidden). A console that
// takes virtual-terminal sequences gets them as they are; an older one gets
// them carried out through the console API instead. Either way the text
// goes in as UTF-16, so the console's code page does not matter.
//
// The console's modes are put back at every end: a normal end, the fatal
// report's exit, and Ctrl-C or the window being closed.
#pragma once

#include <cstddef>

namespace platform {

// Whether standard input or output is a console (not a file or a pipe).
bool StdinIsConsole();
bool StdoutIsConsole();

// Writes UTF-8 text with the renderer's sequences to the console on
// standard output.
void WriteConsoleText(const char* bytes, size_t n);

// Key at a time without echo (true), or the input mode found at start
// (false). Ctrl-C stays a signal that ends the program.
void SetConsoleRawInput(bool raw);

// Next key typed at the console as a byte of code page 437 (Enter is CR),
// waiting for it; -1 when the console is gone.
int ReadConsoleKey();

// Puts the console's input and output modes back as they were at start.
void RestoreConsole();

}  // namespace platform
