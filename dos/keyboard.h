// The keyboard.
//
// Keys come from the terminal in key-at-a-time mode, or, when stdin is not a
// terminal, from its bytes: one byte a key; a line is read up to LF, with a CR
// before it dropped. End of input never hangs a program.
#pragma once

#include <cstddef>

namespace platform {

constexpr int kEndOfInput = -1;

// One key without echo, waiting until it is pressed; kEndOfInput when no key
// can come any more. The screen is brought up to date before waiting.
int ReadKey();

// One line with echo at the console cursor, ended by Enter, with simple line
// editing (backspace). At most capacity - 1 characters are kept (the rest of
// the line is read and dropped) and the text is NUL-terminated. At end of
// input it returns what it has, as Enter would. Enter moves the cursor to
// the start of the next line; control bytes other than backspace (0x08 or
// 0x7F) and Enter are not part of a line. Returns the length kept.
// *ended is set true when input ended before Enter (may be nullptr).
size_t ReadLine(char* text, size_t capacity, bool* ended = nullptr);

}  // namespace platform
