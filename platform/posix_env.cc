#include "platform/posix_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/file_mapping.h"
#include "platform/terminal_mode.h"

namespace platform {
namespace {

bool SettingIs(const char* name, const char* value) {
  const char* setting = std::getenv(name);
  return setting != nullptr && std::strcmp(setting, value) == 0;
}

int OpenFile(const char* path, int flags, int* handle) {
  int fd;
  do {
    fd = ::open(path, flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return errno;
  *handle = fd;
  return 0;
}

// Up to n bytes at offset: a copy from the file's mapping where it covers
// them, else pread; *done short only at the end of the file.
int ReadFromFile(int fd, int64_t offset, void* buf, size_t n, size_t* done) {
  if (CopyFromMapping(fd, offset, buf, n)) {
    *done = n;
    return 0;
  }
  auto* bytes = static_cast<char*>(buf);
  *done = 0;
  while (*done < n) {
    const ssize_t got = ::pread(fd, bytes + *done, n - *done, static_cast<off_t>(offset + *done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    *done += static_cast<size_t>(got);
  }
  return 0;
}

}  // namespace

PosixEnv::PosixEnv() : inputIsTerminal_(isatty(STDIN_FILENO) == 1), outputIsTerminal_(isatty(STDOUT_FILENO) == 1) {}

int PosixEnv::OpenExisting(const char* path, int* handle) {
  char resolved[PATH_MAX];
  DosName name;
  if (const int found = ResolveDosPath(path, resolved, sizeof resolved, &name); found != 0) return found;
  int error = OpenFile(resolved, O_RDWR, handle);
  // A file the user may only read (a read-only copy or mount, another
  // user's files) is still a database to report on: the reports only read.
  if (error == EACCES || error == EPERM || error == EROFS) error = OpenFile(resolved, O_RDONLY, handle);
  if (error == 0) MapForReading(*handle);
  return error;
}

int PosixEnv::OpenForReading(const char* path, int* handle) {
  // Without blocking: a pipe opened for reading would wait for a writer.
  int fd = -1;
  if (const int error = OpenFile(path, O_RDONLY | O_NONBLOCK, &fd); error != 0) return error;
  struct stat st {};
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? ENODEV : 0;
  if (error != 0) {
    ::close(fd);
    return error;
  }
  *handle = fd;
  MapForReading(fd);
  return 0;
}

void PosixEnv::MapForReading(int handle) {
  // STOCK_MAP_FILES=off reads every record with pread, for comparison.
  if (SettingIs("STOCK_MAP_FILES", "off")) return;
  int64_t size = 0;
  if (FileSize(handle, &size) == 0) MapFile(handle, size);
}

int PosixEnv::CreateNew(const char* path, int* handle) {
  // The same name in other case is that file, under DOS as here.
  char resolved[PATH_MAX];
  DosName name;
  if (const int found = ResolveDosPath(path, resolved, sizeof resolved, &name); found == 0 || found == ENOTUNIQ) {
    return EEXIST;
  }
  return OpenFile(path, O_RDWR | O_CREAT | O_EXCL, handle);
}

int PosixEnv::CreateOrReplace(const char* path, int* handle) {
  return OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, handle);
}

int PosixEnv::FileSize(int handle, int64_t* size) {
  struct stat st;
  if (::fstat(handle, &st) != 0) return errno;
  *size = st.st_size;
  return 0;
}

int PosixEnv::ReadAt(int handle, int64_t offset, void* buf, size_t n, size_t* done) {
  return ReadFromFile(handle, offset, buf, n, done);
}

int PosixEnv::WriteAt(int handle, int64_t offset, const void* buf, size_t n, size_t* done) {
  const auto* bytes = static_cast<const char*>(buf);
  *done = 0;
  while (*done < n) {
    ssize_t put = ::pwrite(handle, bytes + *done, n - *done, static_cast<off_t>(offset + *done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    *done += static_cast<size_t>(put);
  }
  return 0;
}

int PosixEnv::Close(int handle) {
  UnmapFile(handle);
  // Linux releases the descriptor even when close is interrupted; retrying
  // could close a descriptor opened meanwhile.
  if (::close(handle) != 0 && errno != EINTR) return errno;
  return 0;
}

int PosixEnv::ReadInputByte() {
  while (inputNext_ == inputEnd_) {
    if (inputEnded_) return -1;
    ssize_t got = ::read(STDIN_FILENO, input_, sizeof input_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      inputEnded_ = true;
      return -1;
    }
    inputNext_ = 0;
    inputEnd_ = static_cast<size_t>(got);
  }
  return input_[inputNext_++];
}

namespace {

void WriteAllTo(int fd, const char* bytes, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, bytes, n);
    if (put < 0) {
      if (errno == EINTR) continue;
      return;  // a terminal or log that went away: nothing useful to do
    }
    bytes += put;
    n -= static_cast<size_t>(put);
  }
}

}  // namespace

void PosixEnv::WriteTerminal(const char* bytes, size_t n) {
  GuardTerminalAgainstSignals();
  WriteAllTo(STDOUT_FILENO, bytes, n);
}

void PosixEnv::WriteErrorOutput(const char* bytes, size_t n) { WriteAllTo(STDERR_FILENO, bytes, n); }

void PosixEnv::SetRawInput(bool raw) {
  if (inputIsTerminal_) SetTerminalRawInput(raw);
}


void PosixEnv::ToneOn(int hz) {
  // A terminal has one sound, its bell; whatever is not a terminal has none.
  if (!outputIsTerminal_) return;
  WriteTerminal("\a", 1);
}

void PosixEnv::WaitMilliseconds(int ms) {
  if (ms <= 0) return;
  struct timespec left = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

DateTime PosixEnv::Now() {
  // time() and localtime_r, so that a pinned clock (faketime) pins the reports.
  time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
}

base::Status PosixEnv::SelectDrive(char letter) { return SelectDriveBySetting(*this, letter); }

base::Status PosixEnv::SelectDirectory(const char* path) {
  struct stat st {};
  if (::stat(path, &st) != 0) return base::Status::System(errno, "enter", path);
  if (!S_ISDIR(st.st_mode)) return base::Status::System(ENOTDIR, "enter", path);
  if (::chdir(path) != 0) return base::Status::System(errno, "enter", path);
  return base::Status::Ok();
}

std::vector<std::string> PosixEnv::LocationsBelowHolding(const char* name) {
  std::vector<std::string> below;
  const std::string here = CurrentDirectory();
  for (const std::string& child : DirectoriesHolding("", name)) {
    below.push_back(here + (here.empty() || here.back() == '/' ? "" : "/") + child);
  }
  return below;
}

std::string PosixEnv::CurrentDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

size_t PosixEnv::FreeMemory() {
  long pages = ::sysconf(_SC_AVPHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return SIZE_MAX / 2;
  return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
}

const char* PosixEnv::Setting(const char* name) { return std::getenv(name); }

void PosixEnv::Exit(int code) {
  // _exit: static destructors must not run after the end was put on screen.
  std::fflush(nullptr);
  ::_exit(code);
}

}  // namespace platform
