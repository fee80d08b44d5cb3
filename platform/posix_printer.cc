// PosixEnv's printer device: a file, a device node, or a shell command's stdin.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/path.h"
#include "platform/posix_env.h"

extern char** environ;

namespace platform {

int PosixEnv::CheckPrinterDevice(const std::string& /*directory*/) { return 0; }

int PosixEnv::OpenPrinterDevice(const std::string& directory, const std::string& /*jobTitle*/) {
  if (printerFd_ >= 0) return 0;
  const char* device = Setting("STOCK_LPT1");
  if (device == nullptr || device[0] == '\0') device = "LPT1.PRN";
  if (device[0] == '|') return OpenPrinterPipe(device + 1, directory);
  const std::string path = directory.empty() || IsAbsolutePath(device) ? device : JoinPath(directory, device);
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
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
    return error;
  }
  printerFd_ = ends[1];
  printerChild_ = child;
  return 0;
}

int PosixEnv::WritePrinterDevice(const void* bytes, size_t n) {
  if (printerFd_ < 0) return EBADF;
  const auto* next = static_cast<const char*>(bytes);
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
    if (error == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) error = EIO;
    // A command that ended without reading the printout (|true) dropped it
    // as surely as one whose input broke under a write.
    int unread = 0;
    if (error == 0 && leftOver >= 0 && ::ioctl(leftOver, FIONREAD, &unread) == 0 && unread > 0) error = EPIPE;
  }
  if (leftOver >= 0) ::close(leftOver);
  return error;
}

}  // namespace platform
