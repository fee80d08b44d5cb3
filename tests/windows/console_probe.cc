// The Windows console tests' eyes and hands: a program of ours that joins
// another program's console (AttachConsole) and reads its cells back
// (ReadConsoleOutputW) or types keys into it (WriteConsoleInputW), as a
// user looking at the window would; and a printing command that holds the
// printout until the test lets it go.
//   console_probe find NAME                the ids of the processes running NAME
//   console_probe rows PID [TOP [COUNT]]   COUNT rows (25) of its console from
//                                          buffer row TOP (0), as text
//   console_probe colours PID [TOP]        25 rows of 80 attributes, hex
//   console_probe wait PID TEXT            until a row shows TEXT (exit 1
//                                          after a minute without)
//   console_probe cursor PID               its cursor: column, row (0-based),
//                                          shown or hidden
//   console_probe keys PID KEY...          each KEY a character, or "enter"
//   console_probe hold FILE                its input to its output, once FILE
//                                          exists
// Text goes out as UTF-8, lines ending in LF, trailing blanks removed, as
// STOCK_SCREEN_DUMP has them.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr SHORT kColumns = 80;
constexpr SHORT kRows = 25;

// Standard output as the test started us with it: joining a console makes
// the console's the standard handles.
HANDLE Output = INVALID_HANDLE_VALUE;
HANDLE Input = INVALID_HANDLE_VALUE;

void Put(const std::string& text) {
  DWORD done = 0;
  WriteFile(Output, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
}

std::string Utf8(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
  return text;
}

// Joins the console of `pid`; false when it has none (any more).
bool Join(DWORD pid) {
  FreeConsole();
  return AttachConsole(pid) != 0;
}

HANDLE Open(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

// The cells of `count` rows from buffer row `top`, read while joined.
bool ReadCells(DWORD pid, SHORT top, SHORT count, std::vector<CHAR_INFO>* cells) {
  if (!Join(pid)) return false;
  const HANDLE out = Open(L"CONOUT$");
  // Rows past the buffer's end read as blanks.
  cells->assign(static_cast<size_t>(kColumns * count), CHAR_INFO{{L' '}, 0});
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (out != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(out, &info) && top + count > info.dwSize.Y) {
    count = static_cast<SHORT>(std::max(0, info.dwSize.Y - top));
  }
  SMALL_RECT region{0, top, kColumns - 1, static_cast<SHORT>(top + count - 1)};
  const bool read = out != INVALID_HANDLE_VALUE &&
                    ReadConsoleOutputW(out, cells->data(), COORD{kColumns, count}, COORD{0, 0}, &region) != 0;
  if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
  FreeConsole();
  return read;
}

std::string RowsText(const std::vector<CHAR_INFO>& cells, SHORT count) {
  std::string text;
  for (SHORT y = 0; y < count; ++y) {
    std::wstring row;
    for (SHORT x = 0; x < kColumns; ++x) row += cells[static_cast<size_t>(y * kColumns + x)].Char.UnicodeChar;
    row.erase(row.find_last_not_of(L' ') + 1);
    text += Utf8(row) + "\n";
  }
  return text;
}

int Find(const wchar_t* name) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (_wcsicmp(entry.szExeFile, name) == 0) {
      Put(std::to_string(entry.th32ProcessID) + "\n");
      found = true;
    }
  }
  CloseHandle(snapshot);
  return found ? 0 : 1;
}

int Keys(DWORD pid, int count, wchar_t** keys) {
  if (!Join(pid)) return 1;
  const HANDLE in = Open(L"CONIN$");
  for (int i = 0; i < count; ++i) {
    const bool enter = _wcsicmp(keys[i], L"enter") == 0;
    const wchar_t typed = enter ? L'\r' : keys[i][0];
    INPUT_RECORD events[2]{};
    for (int down = 0; down < 2; ++down) {
      KEY_EVENT_RECORD& key = events[down].Event.KeyEvent;
      events[down].EventType = KEY_EVENT;
      key.bKeyDown = down == 0;
      key.wRepeatCount = 1;
      key.wVirtualKeyCode = enter ? VK_RETURN : static_cast<WORD>(VkKeyScanW(typed) & 0xFF);
      key.uChar.UnicodeChar = typed;
    }
    DWORD written = 0;
    if (!WriteConsoleInputW(in, events, 2, &written)) return 1;
  }
  CloseHandle(in);
  FreeConsole();
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Output = GetStdHandle(STD_OUTPUT_HANDLE);
  Input = GetStdHandle(STD_INPUT_HANDLE);
  if (argc < 3) return 2;
  const std::wstring command = argv[1];
  if (command == L"find") return Find(argv[2]);
  if (command == L"hold") {
    // A printing command that takes nothing until the test lets it go.
    while (GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES) Sleep(50);
    char bytes[4096];
    DWORD got = 0;
    DWORD put = 0;
    while (ReadFile(Input, bytes, sizeof bytes, &got, nullptr) && got > 0 &&
           WriteFile(Output, bytes, got, &put, nullptr)) {
    }
    return 0;
  }
  const DWORD pid = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
  const SHORT top = argc > 3 && command != L"wait" && command != L"keys" ? static_cast<SHORT>(_wtoi(argv[3])) : 0;
  std::vector<CHAR_INFO> cells;
  if (command == L"rows") {
    const SHORT count = argc > 4 ? static_cast<SHORT>(_wtoi(argv[4])) : kRows;
    if (!ReadCells(pid, top, count, &cells)) return 1;
    Put(RowsText(cells, count));
    return 0;
  }
  if (command == L"colours") {
    if (!ReadCells(pid, top, kRows, &cells)) return 1;
    static const char kHex[] = "0123456789abcdef";
    std::string text;
    for (SHORT y = 0; y < kRows; ++y) {
      for (SHORT x = 0; x < kColumns; ++x) {
        const WORD attr = cells[static_cast<size_t>(y * kColumns + x)].Attributes;
        text += kHex[(attr >> 4) & 0xF];
        text += kHex[attr & 0xF];
      }
      text += "\n";
    }
    Put(text);
    return 0;
  }
  if (command == L"wait" && argc > 3) {
    const std::string wanted = Utf8(argv[3]);
    std::string seen;
    for (int tries = 0; tries < 600; ++tries) {
      // The screen and what the end writes below it.
      if (ReadCells(pid, 0, 2 * kRows, &cells)) {
        seen = RowsText(cells, 2 * kRows);
        if (seen.find(wanted) != std::string::npos) return 0;
      }
      Sleep(100);
    }
    Put(seen);
    return 1;
  }
  if (command == L"cursor") {
    if (!Join(pid)) return 1;
    const HANDLE out = Open(L"CONOUT$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    CONSOLE_CURSOR_INFO cursor;
    const bool read = GetConsoleScreenBufferInfo(out, &info) && GetConsoleCursorInfo(out, &cursor);
    CloseHandle(out);
    FreeConsole();
    if (!read) return 1;
    Put(std::to_string(info.dwCursorPosition.X) + " " + std::to_string(info.dwCursorPosition.Y) +
        (cursor.bVisible ? " shown\n" : " hidden\n"));
    return 0;
  }
  if (command == L"keys") return Keys(pid, argc - 3, argv + 3);
  return 2;
}
