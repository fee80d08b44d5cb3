/*
 * Runs a program as the session leader of its own 25 by 80 pseudo-terminal, so that a test can
 * type at it, read what it draws and see how it ends. The constructor forks the child; after that,
 * output reaches output_ only while Collect runs, which the waits and a held-up Type see to. Reap
 * stores the wait status once and sets ended_, which guards every later kill. The deadline_ set
 * before the fork is shared by all calls of WaitUntil, not renewed for each.
 */
#include "tests/faults/pty_session.h"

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

namespace faults {
namespace {

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

// How often a condition that no output announces (the terminal's modes, a
// pipe filling) is looked at again. Not a measure of anything.
constexpr int kPollMs = 20;

}  // namespace

PtySession::PtySession(const Options& options) {
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  // The parent keeps slave_ open as well: Modes can then still read the terminal after the child
  // has gone, and a drained master_ gives EAGAIN instead of a hang-up.
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) Fail("openpty");
  if (::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0 || ::fcntl(slave_, F_SETFD, FD_CLOEXEC) != 0 ||
      ::fcntl(master_, F_SETFL, O_NONBLOCK) != 0) {
    Fail("preparing the terminal");
  }

  std::vector<std::string> args{options.Program};
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  std::vector<std::string> env;
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  env.push_back(std::string("HOME=") + (home != nullptr ? home : "/tmp"));
  env.push_back("TERM=xterm");
  for (const auto& [name, value] : options.Env) env.push_back(name + "=" + value);
  // These pointers refer into args and env, so both must be complete first. All of it is built
  // before the fork because the child must not allocate.
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const char* cwd = options.WorkingDirectory.empty() ? nullptr : options.WorkingDirectory.c_str();

  deadline_ = NowMs() + 1000LL * options.KillAfterSeconds;
  pid_ = ::fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec. The program gets the
    // dispositions an interactive shell gives a foreground job, whatever
    // this test process inherited (a batch job may ignore SIGINT).
    ::setsid();
    // Needs the setsid before it: only a session leader can take a controlling terminal, and
    // without one a typed Ctrl-C would raise no SIGINT.
    if (::ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(126);
    if (::dup2(slave_, 0) < 0 || ::dup2(slave_, 1) < 0 || ::dup2(slave_, 2) < 0) _exit(126);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU, SIGTTIN})
      ::sigaction(sig, &dfl, nullptr);
    // A blocked signal mask survives exec, so an inherited one would hold back the test's signals.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (cwd != nullptr && ::chdir(cwd) != 0) _exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    // 127 means the exec failed, 126 a step before it. _exit keeps the child from running the
    // parent's exit handlers.
    _exit(127);
  }
}

PtySession::~PtySession() {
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
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // EAGAIN: all read for now
  }
}

void PtySession::Reap(bool block) {
  if (ended_) return;
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  // Once reaped, the pid may be given to another process, so nothing may signal it after ended_ is
  // set.
  if (done == pid_) {
    ended_ = true;
    status_ = status;
  }
}

bool PtySession::WaitUntil(const std::function<bool()>& condition) {
  for (;;) {
    if (condition()) return true;
    // Output may arrive between the last Collect and the end, so the terminal is drained and the
    // condition tried once more.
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
  return (modes.c_lflag & (ICANON | ECHO)) == 0;
}

void PtySession::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      // The terminal takes no more input for now; reading its output lets a program stuck in a
      // write go on to read its keys.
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
  WaitUntil([this] { return ended_; });
  if (!ended_) {
    ::kill(pid_, SIGKILL);
    killed_ = true;
    Reap(true);
  }
  // What the program wrote last is still in the terminal.
  Collect(0);
  // The raw wait status, for WIFEXITED and its kin: exit code 1 comes back as 256 on Linux. -1 is
  // kept for a program killed at the deadline.
  return killed_ ? -1 : status_;
}

struct termios PtySession::Modes() const {
  struct termios modes {};
  if (::tcgetattr(slave_, &modes) != 0) Fail("tcgetattr");
  return modes;
}

}  // namespace faults
