/*
 * Keeps the console's starting state in file-level statics so that every change made here can be
 * undone. The first write or the first switch to raw input goes through SaveStart, which records
 * modes, colours and cursor and registers the break handler; only after that does RestoreConsole
 * do anything. WriteConsoleText asks once for sequence support, then either passes each write
 * whole to WriteWide or lets WriteThroughApi split it and CarryOut act on the sequences.
 * ReadConsoleKey works on raw input records, one character at a time.
 */
#include "platform/windows_console.h"

#include <windows.h>

#include <string>

#include "text/cp437.h"
#include "text/utf8_encoding.h"

namespace platform {
namespace {

// What was found at start, to put back at every end.
struct Saved {
  bool Known = false;
  DWORD InputMode = 0;
  DWORD OutputMode = 0;
  // Light grey on black, the colours to reset to when the console cannot be asked.
  WORD Attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  CONSOLE_CURSOR_INFO Cursor{};
};

Saved Start;
// True only once the console accepted the raw mode, so RestoreConsole puts the input mode back
// only when it was changed.
bool RawNow = false;
bool OutputChecked = false;
bool TakesSequences = false;
std::wstring Wide;  // the text of one write, kept for the next

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Windows runs this on a separate thread, so the restoring must not wait for the main code.
BOOL WINAPI RestoreOnBreak(DWORD event) {
  RestoreConsole();
  return FALSE;  // the default handler ends the process
}

// Must run before any mode is changed: later calls return at once, so a mode set here is never
// taken for the starting one.
void SaveStart() {
  if (Start.Known) return;
  Start.Known = true;
  GetConsoleMode(Input(), &Start.InputMode);
  GetConsoleMode(Output(), &Start.OutputMode);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(Output(), &info)) Start.Attributes = info.wAttributes;
  GetConsoleCursorInfo(Output(), &Start.Cursor);
  SetConsoleCtrlHandler(RestoreOnBreak, TRUE);
}

void WriteWide(const char* bytes, size_t n) {
  Wide.clear();
  // A length of 0 is an error to MultiByteToWideChar. Otherwise the first call counts UTF-16 units
  // and the second fills them in: a three-byte box-drawing character counts as 1.
  if (n == 0) return;
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), nullptr, 0);
  if (length <= 0) return;
  Wide.resize(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), Wide.data(), length);
  DWORD written = 0;
  WriteConsoleW(Output(), Wide.data(), static_cast<DWORD>(Wide.size()), &written, nullptr);
}

// The console's colour bits for an ANSI colour number (red 1, green 2,
// blue 4; the console has blue 1, green 2, red 4).
WORD ConsoleColour(int ansi) {
  // Bits 0 and 2 change places and bit 1 stays: ANSI 6 (green 2, blue 4) becomes 3 (blue 1, green
  // 2).
  return static_cast<WORD>(((ansi & 1) << 2) | (ansi & 2) | ((ansi & 4) >> 2));
}

// One sequence "ESC [ parameters final", carried out with the console API.
void CarryOut(const std::string& parameters, char final) {
  const HANDLE out = Output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return;
  int numbers[8] = {};
  int count = 0;
  bool any = false;
  for (char c : parameters) {
    if (c >= '0' && c <= '9') {
      if (count < 8) numbers[count] = numbers[count] * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      ++count;
    }
  }
  // Separators are counted in the loop, the last number here: "12;40" gives 2, an empty string 0.
  if (any || !parameters.empty()) ++count;
  if (parameters == "?25l" || parameters == "?25h") {
    CONSOLE_CURSOR_INFO cursor = Start.Cursor;
    cursor.bVisible = final == 'h';
    // The API refuses a cursor size of 0, which is what remains when the starting cursor could not
    // be read.
    if (cursor.dwSize == 0) cursor.dwSize = 25;
    SetConsoleCursorInfo(out, &cursor);
    return;
  }
  const SHORT left = info.srWindow.Left;
  const SHORT top = info.srWindow.Top;
  switch (final) {
    case 'H': {
      const int row = count >= 1 && numbers[0] > 0 ? numbers[0] : 1;
      const int column = count >= 2 && numbers[1] > 0 ? numbers[1] : 1;
      // Sequences count from 1 within the window, the API from 0 within the whole buffer: row 5
      // with the window's top at 100 is buffer row 104.
      SetConsoleCursorPosition(out, COORD{static_cast<SHORT>(left + column - 1), static_cast<SHORT>(top + row - 1)});
      return;
    }
    case 'm': {
      WORD attributes = info.wAttributes;
      if (count == 0) attributes = Start.Attributes;
      // Applied left to right: "91;44" on attributes 0x07 gives 0x0C, then 0x1C. Codes 30 to 37
      // also drop the intensity bit.
      for (int i = 0; i < count && i < 8; ++i) {
        const int n = numbers[i];
        if (n == 0) {
          attributes = Start.Attributes;
        } else if (n >= 30 && n <= 37) {
          attributes = static_cast<WORD>((attributes & ~0x0F) | ConsoleColour(n - 30));
        } else if (n >= 90 && n <= 97) {
          attributes = static_cast<WORD>((attributes & ~0x0F) | ConsoleColour(n - 90) | FOREGROUND_INTENSITY);
        } else if (n >= 40 && n <= 47) {
          attributes = static_cast<WORD>((attributes & ~0xF0) | (ConsoleColour(n - 40) << 4));
        }
      }
      SetConsoleTextAttribute(out, attributes);
      return;
    }
    case 'J': {
      // The visible window, not the whole scroll-back buffer.
      const DWORD width = static_cast<DWORD>(info.srWindow.Right - left + 1);
      DWORD done = 0;
      for (SHORT y = top; y <= info.srWindow.Bottom; ++y) {
        FillConsoleOutputCharacterW(out, L' ', width, COORD{left, y}, &done);
        FillConsoleOutputAttribute(out, info.wAttributes, width, COORD{left, y}, &done);
      }
      return;
    }
    default:
      return;
  }
}

// A console without virtual-terminal sequences: the text between them is
// written, each sequence carried out.
void WriteThroughApi(const char* bytes, size_t n) {
  size_t text = 0;
  size_t i = 0;
  std::string parameters;
  while (i < n) {
    if (bytes[i] != '\x1b' || i + 1 >= n || bytes[i + 1] != '[') {
      ++i;
      continue;
    }
    WriteWide(bytes + text, i - text);
    size_t end = i + 2;
    while (end < n && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
    // A sequence cut off by the end of the bytes is dropped and not carried into the next call, so
    // each write must hold whole sequences.
    if (end >= n) {
      text = n;
      break;
    }
    parameters.assign(bytes + i + 2, end - (i + 2));
    CarryOut(parameters, bytes[end]);
    i = text = end + 1;
  }
  if (text < n) WriteWide(bytes + text, n - text);
}

}  // namespace

bool StdinIsConsole() {
  DWORD mode;
  return GetConsoleMode(Input(), &mode) != 0;
}

bool StdoutIsConsole() {
  DWORD mode;
  return GetConsoleMode(Output(), &mode) != 0;
}

void WriteConsoleText(const char* bytes, size_t n) {
  SaveStart();
  if (!OutputChecked) {
    OutputChecked = true;
    // The call fails on a console that does not know the sequence flag, and that failure selects
    // the API route for good.
    TakesSequences = SetConsoleMode(Output(), Start.OutputMode | ENABLE_PROCESSED_OUTPUT |
                                                  ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  if (TakesSequences) {
    WriteWide(bytes, n);
  } else {
    WriteThroughApi(bytes, n);
  }
}

void SetConsoleRawInput(bool raw) {
  if (raw == RawNow || !StdinIsConsole()) return;
  SaveStart();
  if (raw) {
    // Echo works only together with line input, so both go; processed input keeps Ctrl-C from
    // arriving as a plain character.
    const DWORD mode = (Start.InputMode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT)) |
                       ENABLE_PROCESSED_INPUT;
    RawNow = SetConsoleMode(Input(), mode) != 0;
  } else {
    SetConsoleMode(Input(), Start.InputMode);
    RawNow = false;
  }
}

int ReadConsoleKey() {
  static int repeat = 0;
  static int pending = -1;
  if (repeat > 0 && pending >= 0) {
    --repeat;
    return pending;
  }
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(Input(), &record, 1, &got) || got == 0) return -1;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    const wchar_t typed = record.Event.KeyEvent.uChar.UnicodeChar;
    // Arrows, function keys, shift: keys without a character.
    if (typed == 0 || (typed >= 0xD800 && typed <= 0xDFFF)) continue;
    int byte = -1;
    if (typed < 0x80) {
      byte = static_cast<int>(typed);
    } else {
      const text::Utf8Char encoded = text::EncodeUtf8(typed);
      char converted[4];
      const text::Cp437Text result = text::Utf8ToCp437(encoded.View(), converted, sizeof converted);
      if (result.Length == 1 && result.Complete) byte = static_cast<unsigned char>(converted[0]);
    }
    if (byte < 0) continue;
    const int times = record.Event.KeyEvent.wRepeatCount;
    // A record with a repeat count of 3 returns its byte now and leaves two for the next calls.
    if (times > 1) {
      pending = byte;
      repeat = times - 1;
    }
    return byte;
  }
}

// May run more than once, from the break handler and from the normal exit. Output is touched only
// if a write had changed it.
void RestoreConsole() {
  if (!Start.Known) return;
  if (RawNow) SetConsoleMode(Input(), Start.InputMode);
  RawNow = false;
  if (OutputChecked) {
    SetConsoleMode(Output(), Start.OutputMode);
    SetConsoleTextAttribute(Output(), Start.Attributes);
    SetConsoleCursorInfo(Output(), &Start.Cursor);
  }
}

}  // namespace platform
