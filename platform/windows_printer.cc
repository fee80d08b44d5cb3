// WindowsEnv's printer device: a file or device, a command's standard
// input, or a job for a printer the Windows spooler knows.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/path.h"
#include "platform/windows_env.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

int LastErrno() { return ErrnoOfWindowsError(GetLastError()); }

}  // namespace

int WindowsEnv::CheckPrinterDevice(const std::string& /*directory*/) { return 0; }

int WindowsEnv::OpenPrinterDevice(const std::string& directory, const std::string& /*jobTitle*/) {
  if (printerFile_ != INVALID_HANDLE_VALUE || spooler_ != nullptr) return 0;
  const char* device = Setting("STOCK_LPT1");
  const bool unset = device == nullptr || device[0] == '\0';
  if (unset) device = "LPT1.PRN";
  if (device[0] == '|') return OpenPrinterPipe(device + 1, directory);
  if (std::strncmp(device, "printer:", 8) == 0) return OpenSpooledPrinter(device + 8);
  // "LPT1", "PRN", "COM2:": devices that exist and are opened, never
  // created or truncated, and named without a directory.
  std::wstring name = WideText(device);
  if (!name.empty() && name.back() == L':') name.pop_back();
  const bool device_like = !unset && IsDeviceName(name);
  // "C:x" is relative to drive C's own directory, not to the one given.
  const bool relative = !IsAbsolutePath(device) && device[1] != ':';
  const std::string named =
      directory.empty() || device_like || !relative ? std::string(device) : JoinPath(directory, device);
  // Unset, LPT1.PRN is a file, though to Windows the bare name is the port.
  const std::wstring path = unset ? FileName(named) : WideText(named);
  // A shared printer (\\server\printer) exists and is opened as a device
  // is; a file there is created.
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            device_like ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && !device_like && device[0] == '\\' && device[1] == '\\') {
    file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Windows refuses a directory as it refuses a locked file; the user
    // needs to hear which.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return EISDIR;
    }
    return ErrnoOfWindowsError(error);
  }
  printerFile_ = file;
  printerIsFile_ = GetFileType(file) == FILE_TYPE_DISK;
  return 0;
}

int WindowsEnv::OpenPrinterPipe(const char* command, const std::string& directory) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherited, 0)) return LastErrno();
  // Only the command's end goes to the command: our end left open in it
  // would keep its input from ever ending.
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = readEnd;
  start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  // The command line is the user's own, as the shell's "-c" takes it on
  // Linux: cmd.exe runs it.
  const char* shell = Setting("COMSPEC");
  std::wstring line = L"\"" + WideText(shell != nullptr && shell[0] != '\0' ? shell : "cmd.exe") + L"\" /c " +
                      WideText(command);
  PROCESS_INFORMATION child{};
  const std::wstring where = WideText(directory);
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      where.empty() ? nullptr : where.c_str(), &start, &child);
  const int error = started ? 0 : LastErrno();
  CloseHandle(readEnd);
  if (!started) {
    CloseHandle(writeEnd);
    return error;
  }
  CloseHandle(child.hThread);
  printerFile_ = writeEnd;
  printerChild_ = child.hProcess;
  // An inherited handle has the same value in the command.
  printerChildInput_ = readEnd;
  return 0;
}

int WindowsEnv::OpenSpooledPrinter(const char* name) {
  std::wstring printer = WideText(name);
  HANDLE handle = nullptr;
  if (!OpenPrinterW(printer.data(), &handle, nullptr)) return LastErrno();
  // RAW: the spooler hands the printer the bytes as they are, control codes
  // and all, as the port of a DOS PC did.
  wchar_t document[] = L"Stock report";
  wchar_t datatype[] = L"RAW";
  DOC_INFO_1W job{document, nullptr, datatype};
  if (StartDocPrinterW(handle, 1, reinterpret_cast<LPBYTE>(&job)) == 0) {
    const int error = LastErrno();
    ClosePrinter(handle);
    return error;
  }
  spooler_ = handle;
  return 0;
}

int WindowsEnv::WritePrinterDevice(const void* bytes, size_t n) {
  const auto* next = static_cast<const char*>(bytes);
  while (n > 0) {
    const DWORD chunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
    DWORD put = 0;
    BOOL wrote;
    if (spooler_ != nullptr) {
      wrote = WritePrinter(spooler_, const_cast<char*>(next), chunk, &put);
    } else if (printerFile_ != INVALID_HANDLE_VALUE) {
      wrote = WriteFile(printerFile_, next, chunk, &put, nullptr);
    } else {
      return EBADF;
    }
    if (!wrote) return LastErrno();
    if (put == 0) return EIO;
    next += put;
    n -= put;
  }
  return 0;
}

int WindowsEnv::ClosePrinterDevice() {
  int error = 0;
  if (spooler_ != nullptr) {
    if (!EndDocPrinter(spooler_)) error = LastErrno();
    ClosePrinter(spooler_);
    spooler_ = nullptr;
    return error;
  }
  if (printerFile_ == INVALID_HANDLE_VALUE) return EBADF;
  // A reader of our own on the pipe, taken from the command before our end
  // closes: once the command has ended, what it left unread is still in
  // the pipe for this reader to count. It must not exist while the report
  // writes, or a command that ended early would hold every write up for
  // good instead of failing it. A command that has ended already took its
  // end with it, and nothing is counted.
  HANDLE leftOver = nullptr;
  if (printerChild_ != nullptr &&
      !DuplicateHandle(printerChild_, printerChildInput_, GetCurrentProcess(), &leftOver, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    leftOver = nullptr;
  }
  if (!CloseHandle(printerFile_)) error = LastErrno();
  printerFile_ = INVALID_HANDLE_VALUE;
  if (printerChild_ != nullptr) {
    WaitForSingleObject(printerChild_, INFINITE);
    DWORD status = 1;
    GetExitCodeProcess(printerChild_, &status);
    CloseHandle(printerChild_);
    printerChild_ = nullptr;
    printerChildInput_ = nullptr;
    if (error == 0 && status != 0) error = EIO;
    // A command that ended without reading the printout dropped it as
    // surely as one whose input broke under a write.
    DWORD unread = 0;
    if (error == 0 && leftOver != nullptr && PeekNamedPipe(leftOver, nullptr, 0, nullptr, &unread, nullptr) &&
        unread > 0) {
      error = EPIPE;
    }
  }
  if (leftOver != nullptr) CloseHandle(leftOver);
  return error;
}

}  // namespace platform
