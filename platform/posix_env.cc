#include "platform/posix_env.h"

#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/terminal_mode.h"

namespace platform {

PosixEnv::PosixEnv() : inputIsTerminal_(isatty(STDIN_FILENO) == 1), outputIsTerminal_(isatty(STDOUT_FILENO) == 1) {}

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
    // write may take fewer bytes than asked: of 100 with 60 taken, the next pass sends the
    // remaining 40.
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
  // 1500 ms becomes 1 s and 500000000 ns. When a signal cuts the sleep short, nanosleep stores the
  // time left in the same struct, so the retry waits only for the rest.
  struct timespec left = {ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

DateTime PosixEnv::Now() {
  // time() and localtime_r, so that a pinned clock (faketime) pins the reports.
  time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  // struct tm counts years from 1900 and months from 0: 95 and 0 mean January 1995.
  return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour,        local.tm_min,     local.tm_sec};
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

Env* NewMachineEnv() { return new PosixEnv; }

}  // namespace platform
