// WindowsEnv's printer device: a job for a printer the Windows spooler
// knows (windows_print_job.cc), a file or device, or a command's standard
// input.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/path.h"
#include "text/record_code_page.h"
#include "platform/windows_env.h"
#include "platform/windows_error.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

int LastErrno() { return ErrnoOfWindowsError(GetLastError()); }

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The device a name Windows reserves stands for, in whatever directory it
// is named and with whatever extension: "C:\x\lpt1.prn" is the port LPT1.
// Named bare, so that the port is reached and never a file.
std::string DeviceOf(std::string_view last) {
  std::string device(last.substr(0, last.find('.')));
  while (!device.empty() && (device.back() == ' ' || device.back() == ':')) device.pop_back();
  return device;
}

// "\\server\printer": a share that is no directory of files but the
// printer itself, as `net use` and a DOS program see it.
bool IsSharedPrinter(std::string_view value) {
  if (value.size() < 3 || !IsPathSeparator(value[0]) || !IsPathSeparator(value[1])) return false;
  if (value[2] == '.' || value[2] == '?') return false;
  std::string_view rest = value.substr(2);
  while (!rest.empty() && IsPathSeparator(rest.back())) rest.remove_suffix(1);
  size_t separators = 0;
  for (const char c : rest) separators += IsPathSeparator(c) ? 1 : 0;
  return separators == 1;
}

// The directory a file is to be made in, as the user would name it.
std::string DirectoryOf(const std::string& path) {
  const char* last = LastPathSeparator(path.c_str());
  if (last == nullptr) return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string(".");
  const size_t at = static_cast<size_t>(last - path.c_str());
  // "\x" and "C:\x" are in the root, whose separator is its name.
  return path.substr(0, at == 0 || (at == 2 && path[1] == ':') ? at + 1 : at);
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

WindowsEnv::PrinterTarget WindowsEnv::ReadPrinterSetting(const std::string& directory) {
  const char* setting = Setting("STOCK_LPT1");
  PrinterTarget target;
  target.Unset = setting == nullptr || setting[0] == '\0';
  printerSetting_ = target.Unset ? "" : setting;
  printerFailure_.clear();
  printerDescription_ = target.Unset ? "the default printer (STOCK_LPT1 is unset)" : printerSetting_;
  const std::string_view value = printerSetting_;
  // Unset, the printer is the PC's default one, as every other Windows
  // program prints: LPT1.PRN is a name of the port LPT1 to Windows, and a
  // file of that name is one no other program can open.
  if (target.Unset) {
    target.Form = PrinterForm::kJob;
    return target;
  }
  if (value[0] == '|') {
    target.Form = PrinterForm::kCommand;
    target.Name = value.substr(1);
    return target;
  }
  for (const auto& [prefix, kind] : {std::pair{std::string_view("printer:"), JobKind::kRendered},
                                     std::pair{std::string_view("raw:"), JobKind::kRaw}}) {
    if (StartsWith(value, prefix)) {
      target.Form = PrinterForm::kJob;
      target.Name = value.substr(prefix.size());
      target.Kind = kind;
      if (target.Name.empty()) printerDescription_ = "the default printer (" + printerSetting_ + ")";
      return target;
    }
  }
  const char* lastSeparator = LastPathSeparator(printerSetting_.c_str());
  const std::string_view last = lastSeparator == nullptr ? value : std::string_view(lastSeparator + 1);
  if (StartsWith(value, "\\\\.\\") || IsSharedPrinter(value)) {
    target.Form = PrinterForm::kDevice;
    target.Name = value;
    return target;
  }
  if (const std::string device = DeviceOf(last); IsDeviceName(WideText(device))) {
    target.Form = PrinterForm::kDevice;
    target.Name = device;
    return target;
  }
  // "C:x" is relative to drive C's own directory, not to the one given.
  const bool relative = !IsAbsolutePath(value) && !(value.size() >= 2 && value[1] == ':');
  target.Name = directory.empty() || !relative ? std::string(value) : JoinPath(directory, value);
  printerDescription_ = target.Name;
  return target;
}

int WindowsEnv::CheckPrinterDevice(const std::string& directory) {
  const PrinterTarget target = ReadPrinterSetting(directory);
  switch (target.Form) {
    case PrinterForm::kCommand:
      return 0;  // started only when there is something to print
    case PrinterForm::kJob:
      return CheckPrinter(target.Name, printerFailure_);
    case PrinterForm::kDevice: {
      // Opening a port or a shared printer prints nothing: what exists is
      // reached now, and only the first byte begins the printout.
      const HANDLE device = CreateFileW(WideText(target.Name).c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
      if (device == INVALID_HANDLE_VALUE) return LastErrno();
      CloseHandle(device);
      return 0;
    }
    case PrinterForm::kFile:
      break;
  }
  return CheckPrinterFile(target.Name);
}

// A file is made or truncated only at the first byte; until then, what
// would keep it from being written is looked at and nothing changed: an
// existing file opened for writing without truncating and closed again
// (which leaves its bytes and its time as they were), else the directory
// it would be made in.
int WindowsEnv::CheckPrinterFile(const std::string& path) {
  const std::wstring wide = WideText(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      printerFailure_ = "it is a directory";
      return EISDIR;
    }
    // Windows refuses to write a read-only file, whoever asks; Wine run by
    // root would let the open below pass.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return EACCES;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastErrno();
    CloseHandle(file);
    return 0;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return ErrnoOfWindowsError(error);
  const std::string directory = DirectoryOf(path);
  const std::wstring wideDirectory = WideText(directory);
  if (IsDirectory(wideDirectory)) return 0;
  if (GetFileAttributesW(wideDirectory.c_str()) != INVALID_FILE_ATTRIBUTES) {
    printerFailure_ = "not a directory: " + directory;
    return ENOTDIR;
  }
  printerFailure_ = "no such directory: " + directory;
  return ENOENT;
}

int WindowsEnv::OpenPrinterDevice(const std::string& directory, const std::string& jobTitle) {
  if (printerFile_ != INVALID_HANDLE_VALUE || job_ != nullptr) return 0;
  const PrinterTarget target = ReadPrinterSetting(directory);
  printerIsFile_ = false;
  switch (target.Form) {
    case PrinterForm::kCommand:
      return OpenPrinterPipe(target.Name.c_str(), directory);
    case PrinterForm::kJob: {
      int error = 0;
      job_ = StartPrintJob(target.Name, target.Kind, text::RecordCodePage(), jobTitle, error, printerFailure_);
      return job_ != nullptr ? 0 : (error != 0 ? error : EIO);
    }
    case PrinterForm::kDevice:
    case PrinterForm::kFile:
      break;
  }
  const bool device = target.Form == PrinterForm::kDevice;
  // The name as written, never as a path without devices ("\\?\"): a file
  // named like a device is one Windows makes no other program able to open.
  const std::wstring path = WideText(target.Name);
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  device ? OPEN_EXISTING : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // Windows refuses a directory as it refuses a locked file; the user
    // needs to hear which.
    if (error == ERROR_ACCESS_DENIED && IsDirectory(path)) {
      printerFailure_ = "it is a directory";
      return EISDIR;
    }
    if (!device && error == ERROR_PATH_NOT_FOUND) printerFailure_ = "no such directory: " + DirectoryOf(target.Name);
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

int WindowsEnv::WritePrinterDevice(const void* bytes, size_t n) {
  if (job_ != nullptr) {
    const int error = job_->Write(std::string_view(static_cast<const char*>(bytes), n));
    if (error != 0) printerFailure_ = job_->Failure();
    return error;
  }
  if (printerFile_ == INVALID_HANDLE_VALUE) return EBADF;
  const auto* next = static_cast<const char*>(bytes);
  while (n > 0) {
    const DWORD chunk = n > 0x10000000 ? 0x10000000 : static_cast<DWORD>(n);
    DWORD put = 0;
    if (!WriteFile(printerFile_, next, chunk, &put, nullptr)) return LastErrno();
    if (put == 0) return EIO;
    next += put;
    n -= put;
  }
  return 0;
}

int WindowsEnv::ClosePrinterDevice() {
  int error = 0;
  if (job_ != nullptr) {
    error = job_->Finish();
    if (error != 0) printerFailure_ = job_->Failure();
    job_.reset();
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
  printerIsFile_ = false;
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
