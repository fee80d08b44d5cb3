#include "platform/windows_env.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows_console.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

void WriteAllTo(HANDLE handle, const char* bytes, size_t n) {
  while (n > 0) {
    DWORD put = 0;
    const DWORD chunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
    if (!WriteFile(handle, bytes, chunk, &put, nullptr) || put == 0) return;
    bytes += put;
    n -= put;
  }
}

}  // namespace

WindowsEnv::WindowsEnv() : inputIsConsole_(StdinIsConsole()), outputIsConsole_(StdoutIsConsole()) {
  // Whether the console is the program's own window is told by who else
  // has it now, at the start.
  ConsoleIsOwnWindow();
}

int WindowsEnv::ReadInputByte() {
  if (inputIsConsole_) return ReadConsoleKey();
  while (inputNext_ == inputEnd_) {
    if (inputEnded_) return -1;
    DWORD got = 0;
    // A pipe whose writer is gone ends the input, as end of file does.
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), input_, sizeof input_, &got, nullptr) || got == 0) {
      inputEnded_ = true;
      return -1;
    }
    inputNext_ = 0;
    inputEnd_ = got;
  }
  return input_[inputNext_++];
}

void WindowsEnv::WriteTerminal(const char* bytes, size_t n) {
  if (outputIsConsole_) {
    WriteConsoleText(bytes, n);
  } else {
    WriteAllTo(GetStdHandle(STD_OUTPUT_HANDLE), bytes, n);
  }
}

void WindowsEnv::DrawScreenRows(int firstRow, int count, const Cell* rows) {
  DrawConsoleRows(firstRow, count, rows);
}

void WindowsEnv::PlaceScreenCursor(int x, int y) { PlaceConsoleCursor(x, y); }

void WindowsEnv::LeaveScreen(int lastRow) { LeaveConsoleScreen(lastRow); }

void WindowsEnv::WriteErrorOutput(const char* bytes, size_t n) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode;
  if (GetConsoleMode(error, &mode)) {
    // A console shows UTF-16; the bytes of a file or pipe stay UTF-8.
    const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), nullptr, 0);
    if (length > 0) {
      std::wstring wide(static_cast<size_t>(length), L'\0');
      MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(n), wide.data(), length);
      DWORD written = 0;
      WriteConsoleW(error, wide.data(), static_cast<DWORD>(length), &written, nullptr);
    }
    return;
  }
  WriteAllTo(error, bytes, n);
}

void WindowsEnv::SetRawInput(bool raw) {
  if (inputIsConsole_) SetConsoleRawInput(raw);
}

void WindowsEnv::WaitMilliseconds(int ms) {
  if (ms <= 0) return;
  // The PC speaker's range; Beep holds the tone for the wait.
  if (toneHz_ >= 37 && toneHz_ <= 32767 && ::Beep(static_cast<DWORD>(toneHz_), static_cast<DWORD>(ms))) return;
  Sleep(static_cast<DWORD>(ms));
}

DateTime WindowsEnv::Now() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  return DateTime{local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

std::string WindowsEnv::OwnDrive(char letter) {
  // The PC's own drive, at the directory it has current: "A:" alone is
  // where DOS's "A:" took a user.
  return {letter, ':'};
}

size_t WindowsEnv::FreeMemory() {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status) || status.ullAvailPhys == 0) return SIZE_MAX / 2;
  return static_cast<size_t>(status.ullAvailPhys);
}

const char* WindowsEnv::Setting(const char* name) {
  // The environment's own UTF-16, so that a path with accents arrives whole
  // whatever the ANSI code page.
  const std::wstring wideName = WideText(name);
  const DWORD needed = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (needed == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return nullptr;
  }
  std::wstring value(needed > 0 ? needed : 1, L'\0');
  const DWORD got = needed > 0 ? GetEnvironmentVariableW(wideName.c_str(), value.data(), needed) : 0;
  std::string fresh = Utf8Text(value.data(), got < needed ? got : 0);
  // A value handed out before stays where it is while it is unchanged.
  auto [kept, added] = settings_.try_emplace(name, fresh);
  if (!added && kept->second != fresh) kept->second = std::move(fresh);
  return kept->second.c_str();
}

void WindowsEnv::Exit(int code) {
  RestoreConsole();
  std::fflush(nullptr);
  HoldOwnWindow();
  // Not exit(): static destructors must not run after the end was put on
  // screen.
  ExitProcess(static_cast<UINT>(code));
}

Env* NewMachineEnv() { return new WindowsEnv; }

}  // namespace platform
