// PosixEnv's printer device: a file, a device node, a shell command's stdin,
// or a job for a printer the spooler knows (print_job.h).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/path.h"
#include "platform/posix_env.h"
#include "platform/print_job.h"
#include "text/record_code_page.h"

extern char** environ;

namespace platform {
namespace {

constexpr char kUnsetPrinterFile[] = "LPT1.PRN";

// What STOCK_LPT1 names, a relative file taken in the directory given.
struct PrinterSetting {
  enum class Kind { kFile, kCommand, kJob };
  Kind Is = Kind::kFile;
  bool Unset = false;
  std::string Target;  // the file's path, the command, or the printer's name ("" the default one)
  JobKind Job = JobKind::kRendered;
};

// `value` begins with `prefix`, in any case, as on Windows, where the same
// settings name the same printers.
bool HasPrefix(const char* value, std::string_view prefix) {
  return ::strncasecmp(value, prefix.data(), prefix.size()) == 0;
}

PrinterSetting ReadPrinterSetting(const char* value, const std::string& directory) {
  PrinterSetting setting;
  setting.Unset = value == nullptr || value[0] == '\0';
  if (setting.Unset) value = kUnsetPrinterFile;
  constexpr std::string_view kRendered = "printer:";
  constexpr std::string_view kRaw = "raw:";
  if (value[0] == '|') {
    setting.Is = PrinterSetting::Kind::kCommand;
    setting.Target = value + 1;
  } else if (HasPrefix(value, kRendered)) {
    setting.Is = PrinterSetting::Kind::kJob;
    setting.Target = value + kRendered.size();
  } else if (HasPrefix(value, kRaw)) {
    setting.Is = PrinterSetting::Kind::kJob;
    setting.Job = JobKind::kRaw;
    setting.Target = value + kRaw.size();
  } else {
    setting.Target = directory.empty() || IsAbsolutePath(value) ? std::string(value) : JoinPath(directory, value);
  }
  return setting;
}

// The directory a file of `path` goes into ("." for a bare name, "/" for
// "/x").
std::string DirectoryOf(const std::string& path) {
  const char* last = LastPathSeparator(path.c_str());
  if (last == nullptr) return ".";
  const size_t at = static_cast<size_t>(last - path.c_str());
  return at == 0 ? std::string("/") : path.substr(0, at);
}

// A name among the devices: one that is not there is a printer unplugged or
// switched off, never a file to be made in its place (/dev/shm holds
// files).
bool AmongDevices(const std::string& path) {
  return path.rfind("/dev/", 0) == 0 && path.rfind("/dev/shm/", 0) != 0;
}

int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Whether printing may write the file at `path`, with nothing created or
// truncated: 0, or an error number, with `why` in words where the number
// alone would not say what is wrong.
int CheckPrinterFile(const std::string& path, std::string& why) {
  struct stat status {};
  if (::stat(path.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) {
      why = "it is a directory";
      return EISDIR;
    }
    // A named pipe opened and closed here would hand its reader an end of
    // input before the printout: only whether it may be written is asked.
    if (S_ISFIFO(status.st_mode)) return ::access(path.c_str(), W_OK) == 0 ? 0 : errno;
    // A device must not wait here for a printer that is busy or off.
    const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | (S_ISREG(status.st_mode) ? 0 : O_NONBLOCK);
    const int fd = OpenRetrying(path.c_str(), flags);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
  }
  const int missing = errno;
  if (missing != ENOENT && missing != ENOTDIR) return missing;
  if (missing == ENOENT && AmongDevices(path)) {
    why = "no such device: " + path;
    return ENODEV;
  }
  // Not there yet: the first byte printed makes it, in its directory.
  const std::string directory = DirectoryOf(path);
  if (::stat(directory.c_str(), &status) != 0) {
    const int error = errno;
    if (error == ENOENT) why = "no such directory: " + directory;
    return error;
  }
  if (!S_ISDIR(status.st_mode)) {
    why = "not a directory: " + directory;
    return ENOTDIR;
  }
  if (missing != ENOENT) return missing;
  if (::access(directory.c_str(), W_OK | X_OK) != 0) {
    const int error = errno;
    why = "no file can be made in " + directory + ": " + std::strerror(error);
    return error;
  }
  return 0;
}

// The printer as the user set it, for "cannot print to WHAT (WHY)".
std::string Describe(const PrinterSetting& setting, const std::string& directory) {
  switch (setting.Is) {
    case PrinterSetting::Kind::kCommand:
      return "|" + setting.Target;
    case PrinterSetting::Kind::kJob:
      if (setting.Target.empty()) {
        return setting.Job == JobKind::kRaw ? "the default printer (raw:)" : "the default printer (printer:)";
      }
      return (setting.Job == JobKind::kRaw ? "raw:" : "printer:") + setting.Target;
    case PrinterSetting::Kind::kFile:
      break;
  }
  if (!setting.Unset) return setting.Target;
  return std::string(kUnsetPrinterFile) + (directory.empty() ? "" : " in " + directory) + " (STOCK_LPT1 is unset)";
}

}  // namespace

int PosixEnv::CheckPrinterDevice(const std::string& directory) {
  const PrinterSetting setting = ReadPrinterSetting(Setting("STOCK_LPT1"), directory);
  printerDescription_ = Describe(setting, directory);
  printerFailure_.clear();
  switch (setting.Is) {
    case PrinterSetting::Kind::kCommand:
      // Whether the command runs is known only once it has run; a blank
      // one is refused before (stock/output_check.h).
      return 0;
    case PrinterSetting::Kind::kJob:
      return CheckPrinter(setting.Target, printerFailure_);
    case PrinterSetting::Kind::kFile:
      break;
  }
  return CheckPrinterFile(setting.Target, printerFailure_);
}

int PosixEnv::OpenPrinterDevice(const std::string& directory, const std::string& jobTitle) {
  if (printerFd_ >= 0 || printerJob_ != nullptr) return 0;
  const PrinterSetting setting = ReadPrinterSetting(Setting("STOCK_LPT1"), directory);
  printerDescription_ = Describe(setting, directory);
  printerFailure_.clear();
  switch (setting.Is) {
    case PrinterSetting::Kind::kCommand:
      return OpenPrinterPipe(setting.Target.c_str(), directory);
    case PrinterSetting::Kind::kJob: {
      int error = 0;
      printerJob_ =
          StartPrintJob(setting.Target, setting.Job, text::RecordCodePage(), jobTitle, error, printerFailure_);
      return printerJob_ != nullptr ? 0 : error;
    }
    case PrinterSetting::Kind::kFile:
      break;
  }
  const int made = AmongDevices(setting.Target) ? 0 : O_CREAT;
  const int fd = OpenRetrying(setting.Target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | made, 0644);
  if (fd < 0) {
    const int error = errno;
    // The check's words, where what failed now is what it would have found.
    std::string why;
    if (CheckPrinterFile(setting.Target, why) == error) printerFailure_ = why;
    return error;
  }
  printerFd_ = fd;
  struct stat status {};
  printerIsFile_ = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  return 0;
}

int PosixEnv::OpenPrinterPipe(const char* command, const std::string& directory) {
  // A command that stops reading must show up as EPIPE on the next write,
  // never kill the report.
  ::signal(SIGPIPE, SIG_IGN);

  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawnattr_init(&attributes);
  // An ignored SIGPIPE would be inherited; the command gets the usual one.
  sigset_t defaulted;
  sigemptyset(&defaulted);
  sigaddset(&defaulted, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaulted);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

  char shell[] = "/bin/sh";
  char flag[] = "-c";
  char* argv[] = {shell, flag, const_cast<char*>(command), nullptr};
  pid_t child;
  int error = ::posix_spawn(&child, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (error != 0) {
    ::close(ends[1]);
    printerFailure_ = std::string("/bin/sh cannot be started: ") + std::strerror(error);
    return error;
  }
  printerFd_ = ends[1];
  printerChild_ = child;
  return 0;
}

int PosixEnv::WritePrinterDevice(const void* bytes, size_t n) {
  if (printerJob_ != nullptr) {
    const int error = printerJob_->Write(std::string_view(static_cast<const char*>(bytes), n));
    if (error != 0) printerFailure_ = printerJob_->Failure();
    return error;
  }
  if (printerFd_ < 0) return EBADF;
  const auto* next = static_cast<const char*>(bytes);
  while (n > 0) {
    ssize_t put = ::write(printerFd_, next, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      if (error == EPIPE && printerChild_ > 0) printerFailure_ = "the printing command ended before it read the printout";
      return error;
    }
    next += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int PosixEnv::ClosePrinterDevice() {
  if (printerJob_ != nullptr) {
    const int error = printerJob_->Finish();
    if (error != 0) printerFailure_ = printerJob_->Failure();
    printerJob_.reset();
    return error;
  }
  if (printerFd_ < 0) return EBADF;
  // A reader of our own on the pipe, taken before our end closes: once the
  // command has ended, what it left unread is still in the pipe for this
  // reader to count. It must not exist while the report writes, or a command
  // that ended early would hold every write up for good instead of failing
  // it with EPIPE. Without /proc nothing is counted.
  int leftOver = -1;
  if (printerChild_ > 0) {
    const std::string self = "/proc/self/fd/" + std::to_string(printerFd_);
    leftOver = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  }
  int error = 0;
  if (::close(printerFd_) != 0 && errno != EINTR) error = errno;
  printerFd_ = -1;
  printerIsFile_ = false;
  if (printerChild_ > 0) {
    int status = 0;
    while (::waitpid(printerChild_, &status, 0) < 0 && errno == EINTR) {
    }
    printerChild_ = -1;
    if (error == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
      error = EIO;
      printerFailure_ = WIFEXITED(status)
                            ? "the printing command failed with exit status " + std::to_string(WEXITSTATUS(status))
                            : "the printing command was ended by signal " + std::to_string(WTERMSIG(status));
    }
    // A command that ended without reading the printout (|true) dropped it
    // as surely as one whose input broke under a write.
    int unread = 0;
    if (error == 0 && leftOver >= 0 && ::ioctl(leftOver, FIONREAD, &unread) == 0 && unread > 0) {
      error = EPIPE;
      printerFailure_ = "the printing command ended before it read the printout";
    }
  }
  if (leftOver >= 0) ::close(leftOver);
  return error;
}

}  // namespace platform
