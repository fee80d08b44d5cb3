#include "platform/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "text/record_code_page.h"
#include "text/code_page.h"
#include "text/utf8_encoding.h"

namespace platform {
namespace {

// What was found at start, to put back at every end.
struct Saved {
  bool Known = false;
  DWORD InputMode = 0;
  // Light grey on black, the colours to reset to when the console cannot be asked.
  WORD Attributes = FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE;
  CONSOLE_CURSOR_INFO Cursor{};
};

Saved Start;
bool RawNow = false;
std::wstring Wide;  // the text of one write, kept for the next

// Where the screen's top left cell is in the console's buffer, once the
// first picture has cleared the window; and the console's cells of the
// rows drawn by one call.
bool ScreenPlaced = false;
COORD Origin{0, 0};
CHAR_INFO Drawn[kScreenRows * kScreenColumns];

HANDLE Input() { return GetStdHandle(STD_INPUT_HANDLE); }
HANDLE Output() { return GetStdHandle(STD_OUTPUT_HANDLE); }

BOOL WINAPI RestoreOnBreak(DWORD event) {
  RestoreConsole();
  // The prompt that follows starts on a line of its own, as on a terminal.
  if (ScreenPlaced) WriteConsoleText("\r\n", 2);
  return FALSE;  // the default handler ends the process
}

void SaveStart() {
  if (Start.Known) return;
  Start.Known = true;
  GetConsoleMode(Input(), &Start.InputMode);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(Output(), &info)) Start.Attributes = info.wAttributes;
  GetConsoleCursorInfo(Output(), &Start.Cursor);
  SetConsoleCtrlHandler(RestoreOnBreak, TRUE);
}

// The console's attribute of a PC colour attribute: the console's colour
// bits are the PC's (blue 1, green 2, red 4, bright 8; the background the
// same four bits higher).
WORD ConsoleAttribute(uint8_t attr) { return static_cast<WORD>(attr & 0x7F); }

// The first picture: the window cleared in the colours found, as a
// terminal clears its screen, and the screen's place in the buffer fixed
// at the window's top left (the buffer made at least 80 x 25, the place
// moved up where the window is nearer the buffer's end than 25 rows).
void PlaceScreen() {
  SaveStart();
  ScreenPlaced = true;
  const HANDLE out = Output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return;
  if (info.dwSize.X < kScreenColumns || info.dwSize.Y < kScreenRows) {
    const COORD size{std::max<SHORT>(info.dwSize.X, kScreenColumns), std::max<SHORT>(info.dwSize.Y, kScreenRows)};
    if (SetConsoleScreenBufferSize(out, size)) GetConsoleScreenBufferInfo(out, &info);
  }
  Origin.X = std::max<SHORT>(0, std::min<SHORT>(info.srWindow.Left, info.dwSize.X - kScreenColumns));
  Origin.Y = std::max<SHORT>(0, std::min<SHORT>(info.srWindow.Top, info.dwSize.Y - kScreenRows));
  const SHORT bottom = std::max<SHORT>(info.srWindow.Bottom, Origin.Y + kScreenRows - 1);
  const DWORD width = static_cast<DWORD>(info.dwSize.X);
  DWORD done = 0;
  for (SHORT y = Origin.Y; y <= bottom && y < info.dwSize.Y; ++y) {
    FillConsoleOutputCharacterW(out, L' ', width, COORD{0, y}, &done);
    FillConsoleOutputAttribute(out, Start.Attributes, width, COORD{0, y}, &done);
  }
  CONSOLE_CURSOR_INFO shown = Start.Cursor;
  if (shown.dwSize == 0) shown.dwSize = 25;
  shown.bVisible = TRUE;
  SetConsoleCursorInfo(out, &shown);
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
  Wide.clear();
  if (n == 0) return;
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), nullptr, 0);
  if (length <= 0) return;
  Wide.resize(static_cast<size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), Wide.data(), length);
  DWORD written = 0;
  WriteConsoleW(Output(), Wide.data(), static_cast<DWORD>(Wide.size()), &written, nullptr);
}

void DrawConsoleRows(int firstRow, int count, const Cell* rows) {
  if (!ScreenPlaced) PlaceScreen();
  const int cells = count * kScreenColumns;
  const text::CodePage page = text::RecordCodePage();
  for (int i = 0; i < cells; ++i) {
    Drawn[i].Char.UnicodeChar = static_cast<WCHAR>(text::CodePageToUnicode(page, rows[i].Ch));
    Drawn[i].Attributes = ConsoleAttribute(rows[i].Attr);
  }
  SMALL_RECT region{Origin.X, static_cast<SHORT>(Origin.Y + firstRow), static_cast<SHORT>(Origin.X + kScreenColumns - 1),
                    static_cast<SHORT>(Origin.Y + firstRow + count - 1)};
  WriteConsoleOutputW(Output(), Drawn, COORD{kScreenColumns, static_cast<SHORT>(count)}, COORD{0, 0}, &region);
}

void PlaceConsoleCursor(int x, int y) {
  if (!ScreenPlaced) PlaceScreen();
  SetConsoleCursorPosition(Output(), COORD{static_cast<SHORT>(Origin.X + x), static_cast<SHORT>(Origin.Y + y)});
}

void LeaveConsoleScreen(int lastRow) {
  if (!ScreenPlaced) return;
  const HANDLE out = Output();
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(out, &info)) return;
  COORD below{Origin.X, Origin.Y};
  if (lastRow >= 0) {
    below = COORD{0, static_cast<SHORT>(Origin.Y + lastRow + 1)};
    // A screen on the buffer's last rows moves up one, as a terminal
    // scrolls at the line feed below its last line.
    if (below.Y >= info.dwSize.Y) {
      const SMALL_RECT whole{0, 0, static_cast<SHORT>(info.dwSize.X - 1), static_cast<SHORT>(info.dwSize.Y - 1)};
      CHAR_INFO blank;
      blank.Char.UnicodeChar = L' ';
      blank.Attributes = Start.Attributes;
      ScrollConsoleScreenBufferW(out, &whole, nullptr, COORD{0, -1}, &blank);
      below.Y = static_cast<SHORT>(info.dwSize.Y - 1);
      --Origin.Y;
    }
  }
  SetConsoleCursorPosition(out, below);
  SetConsoleCursorInfo(out, &Start.Cursor);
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
      const text::CodePageText result =
          text::Utf8ToCodePage(text::RecordCodePage(), encoded.View(), converted, sizeof converted);
      if (result.Length == 1 && result.Complete) byte = static_cast<unsigned char>(converted[0]);
    }
    if (byte < 0) continue;
    const int times = record.Event.KeyEvent.wRepeatCount;
    if (times > 1) {
      pending = byte;
      repeat = times - 1;
    }
    return byte;
  }
}

void RestoreConsole() {
  if (!Start.Known) return;
  if (RawNow) SetConsoleMode(Input(), Start.InputMode);
  RawNow = false;
  // The cells carry their own colours: the console's own were never
  // changed, and are set back only for whatever else may have.
  SetConsoleTextAttribute(Output(), Start.Attributes);
  SetConsoleCursorInfo(Output(), &Start.Cursor);
}

bool ConsoleIsOwnWindow() {
  // Asked first thing, before anyone else may have joined the console.
  static const bool own = [] {
    if (!StdinIsConsole() || !StdoutIsConsole()) return false;
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
  }();
  return own;
}

void HoldOwnWindow() {
  if (!ConsoleIsOwnWindow()) return;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(Output(), &info) && info.dwCursorPosition.X != 0) WriteConsoleText("\r\n", 2);
  WriteConsoleText(kCloseWindowPrompt, sizeof kCloseWindowPrompt - 1);
  // A key typed before the line was there is no answer to it.
  FlushConsoleInputBuffer(Input());
  for (;;) {
    INPUT_RECORD record;
    DWORD got = 0;
    if (!ReadConsoleInputW(Input(), &record, 1, &got) || got == 0) return;
    if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
    switch (record.Event.KeyEvent.wVirtualKeyCode) {
      // Shift, Ctrl, Alt and the locks alone are no key to press.
      case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK: case VK_SCROLL:
      case VK_LWIN: case VK_RWIN:
        continue;
      default:
        return;
    }
  }
}

}  // namespace platform
