/*
 * Runs a program on a pseudo-terminal of 25 rows by 80 columns, typing to it and gathering its
 * output. The constructor starts it and sets one deadline for the whole session. Waiting
 * alternates Collect, which drains the terminal into output_, with Reap, which notes the program's
 * end.
 */
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/child_process.h"

namespace testing_support {
namespace {

using child_process::Fail;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How often a condition that no output announces (the terminal's modes, a
// pipe filling) is looked at again. Not a measure of anything.
constexpr int kPollMs = 20;

}  // namespace

PtySession::PtySession(const std::string& program, const RunOptions& options) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Fail("openpty");
  // The master must not block, since Collect reads until nothing is left and would otherwise hang
  // there. Close-on-exec keeps these two descriptors themselves out of programs started later.
  if (::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(slave_, F_SETFD, FD_CLOEXEC) != 0 ||
      ::fcntl(master_, F_SETFL, O_NONBLOCK) != 0) {
    Fail("preparing the terminal");
  }
  RunOptions onTerminal = options;
  onTerminal.Env.insert(onTerminal.Env.begin(), {"TERM", "xterm"});
  deadline_ = NowMs() + 1000LL * options.KillAfterSeconds;
  pid_ = child_process::Start(program, onTerminal, {slave_, slave_, slave_, slave_});
}

PtySession::~PtySession() {
  // Once reaped, the process number may belong to another process, so it is signalled only before
  // that.
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    Reap(true);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtySession::Collect(int timeoutMs) {
  pollfd fd{master_, POLLIN, 0};
  const int ready = ::poll(&fd, 1, timeoutMs);
  if (ready <= 0) return;
  while (child_process::ReadSome(master_, &output_)) {
  }
}

// Waits successfully at most once; a negative status means the program is still running.
void PtySession::Reap(bool block) {
  if (ended_) return;
  const int status = child_process::WaitStatus(pid_, block);
  if (status >= 0) {
    ended_ = true;
    status_ = status;
  }
}

bool PtySession::WaitUntil(const std::function<bool()>& condition) {
  for (;;) {
    if (condition()) return true;
    // After the end or the deadline, output may still be waiting, so it is collected and the
    // condition gets one last look.
    if (ended_ || NowMs() >= deadline_) {
      Collect(0);
      return condition();
    }
    Collect(kPollMs);
    Reap(false);
  }
}

bool PtySession::KeysAreRaw() const {
  const struct termios modes = Modes();
  // Both flags must be off: a terminal that merely hides its echo still delivers whole lines.
  return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

void PtySession::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    // The terminal's input may be full because the program is itself stuck writing output;
    // collecting that output lets it get back to reading keys.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      Collect(kPollMs);
      continue;
    }
    if (n < 0) Fail("typing at the terminal");
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtySession::Signal(int signal) {
  if (!ended_) ::kill(pid_, signal);
}

int PtySession::WaitForEnd() {
  // Returns at once if the end is already known, so a second call gives the same result, -1 again
  // after a kill.
  WaitUntil([this] { return ended_; });
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    killed_ = true;
    Reap(true);
  }
  // What the program wrote last is still in the terminal.
  Collect(0);
  return killed_ ? -1 : status_;
}

struct termios PtySession::Modes() const {
  struct termios modes {};
  // Asked of the slave end held open here, so the modes can still be read after the program has
  // ended.
  if (::tcgetattr(slave_, &modes) != 0) Fail("tcgetattr");
  return modes;
}

}  // namespace testing_support
