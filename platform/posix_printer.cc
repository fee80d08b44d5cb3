// PosixEnv's printer device: a file, a device node, or a shell command's stdin.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix_env.h"

extern char** environ;

namespace platform {

// Returns 0 or an errno value; when a device is already open it is kept, not truncated again.
int PosixEnv::OpenPrinterDevice() {
  if (printerFd_ >= 0) return 0;
  const char* device = Setting("STOCK_LPT1");
  if (device == nullptr || device[0] == '\0') device = "LPT1.PRN";
  if (device[0] == '|') return OpenPrinterPipe(device + 1);
  int fd;
  do {
    fd = ::open(device, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  printerFd_ = fd;
  struct stat status {};
  printerIsFile_ = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  return 0;
}

int PosixEnv::OpenPrinterPipe(const char* command) {
  // A command that stops reading must show up as EPIPE on the next write,
  // never kill the report.
  ::signal(SIGPIPE, SIG_IGN);

  int ends[2];
  // Both ends close on exec: a command that inherited the write end would never see end of input.
  if (::pipe2(ends, O_CLOEXEC) != 0) return errno;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  // The copy made by dup2 lacks the close-on-exec flag, so it stays open as the shell's standard
  // input.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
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
  // The error comes back as the result, not in errno. A command the shell cannot find still starts
  // here; the shell exits with 127, which ClosePrinterDevice reports as EIO.
  int error = ::posix_spawn(&child, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(ends[0]);
  if (error != 0) {
    ::close(ends[1]);
    return error;
  }
  printerFd_ = ends[1];
  printerChild_ = child;
  return 0;
}

int PosixEnv::WritePrinterDevice(const void* bytes, size_t n) {
  if (printerFd_ < 0) return EBADF;
  const auto* next = static_cast<const char*>(bytes);
  // A write may take only part: if 4096 of 5000 bytes go out, the next round sends the remaining
  // 904.
  while (n > 0) {
    ssize_t put = ::write(printerFd_, next, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    next += put;
    n -= static_cast<size_t>(put);
  }
  return 0;
}

int PosixEnv::ClosePrinterDevice() {
  if (printerFd_ < 0) return EBADF;
  int error = 0;
  // On Linux the descriptor is gone even after EINTR, so closing again could hit a reused number.
  if (::close(printerFd_) != 0 && errno != EINTR) error = errno;
  printerFd_ = -1;
  printerIsFile_ = false;
  // Waiting comes after the close, since a command reading to end of input would otherwise never
  // finish.
  if (printerChild_ > 0) {
    int status = 0;
    while (::waitpid(printerChild_, &status, 0) < 0 && errno == EINTR) {
    }
    printerChild_ = -1;
    // A close error takes precedence; otherwise a nonzero exit or death by a signal becomes EIO.
    if (error == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) error = EIO;
  }
  return error;
}

}  // namespace platform
