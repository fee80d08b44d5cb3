#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace testing_support::child_process {
namespace {

// The steps in the child before the program runs, as reported to the parent.
enum Stage { kTerminal, kStandardFiles, kWorkingDirectory, kExecuting };
const char* const kStageNames[] = {"taking its terminal", "redirecting its standard files",
                                   "entering its working directory", "executing"};

// Tells the parent why the child could not start, then ends the child.
[[noreturn]] void ChildFailed(int reportFd, Stage stage) {
  int message[2] = {stage, errno};
  ssize_t ignored = ::write(reportFd, message, sizeof message);
  (void)ignored;
  _exit(127);
}

}  // namespace

void Fd::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what + ": " + std::strerror(errno)); }

std::vector<std::string> Environment(const RunOptions& options) {
  std::vector<std::pair<std::string, std::string>> vars;
  auto set = [&vars](const std::string& name, const std::string& value) {
    for (auto& [n, v] : vars) {
      if (n == name) {
        v = value;
        return;
      }
    }
    vars.emplace_back(name, value);
  };
  const char* path = std::getenv("PATH");
  const char* home = std::getenv("HOME");
  set("PATH", path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
  set("HOME", home != nullptr ? home : "/tmp");
  set("STOCK_SPEAKER", "off");
  if (!options.FakeTime.empty()) {
    set("LD_PRELOAD", kFakeTimeLibrary);
    // "@" starts the clock at that time and lets it run on.
    set("FAKETIME", "@" + options.FakeTime);
    // A sanitizer build would refuse a preload ahead of its runtime.
    set("ASAN_OPTIONS", "verify_asan_link_order=0");
  }
  for (const auto& [name, value] : options.Env) set(name, value);

  std::vector<std::string> out;
  for (const auto& [name, value] : vars) {
    bool unset = false;
    for (const auto& u : options.Unset) unset = unset || u == name;
    if (!unset) out.push_back(name + "=" + value);
  }
  return out;
}

pid_t Start(const std::string& program, const RunOptions& options, const StandardFiles& files) {
  std::vector<std::string> args{program};
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  const std::vector<std::string> env = Environment(options);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* cwd = options.WorkingDirectory.empty() ? nullptr : options.WorkingDirectory.c_str();

  int reportPipe[2];
  if (::pipe2(reportPipe, O_CLOEXEC) != 0) Fail("pipe");
  Fd reportRead(reportPipe[0]), reportWrite(reportPipe[1]);

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec. The program gets the
    // dispositions an interactive shell gives a foreground job, whatever
    // this test process inherited (a batch job may ignore SIGINT).
    if (files.ControllingTerminal >= 0) {
      ::setsid();
      if (::ioctl(files.ControllingTerminal, TIOCSCTTY, 0) != 0) ChildFailed(reportWrite.Get(), kTerminal);
    }
    if (::dup2(files.Input, 0) < 0 || ::dup2(files.Output, 1) < 0 || ::dup2(files.Error, 2) < 0)
      ChildFailed(reportWrite.Get(), kStandardFiles);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGTSTP, SIGTTOU, SIGTTIN}) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (cwd != nullptr && ::chdir(cwd) != 0) ChildFailed(reportWrite.Get(), kWorkingDirectory);
    ::execve(argv[0], argv.data(), envp.data());
    ChildFailed(reportWrite.Get(), kExecuting);
  }

  // The report pipe closes unread when the program has been executed.
  reportWrite.Close();
  int message[2];
  ssize_t got;
  do {
    got = ::read(reportRead.Get(), message, sizeof message);
  } while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof message)) {
    WaitStatus(pid, true);
    errno = message[1];
    Fail("cannot start " + program + " (" + kStageNames[message[0]] +
         (cwd != nullptr ? std::string(", cwd ") + cwd : "") + ")");
  }
  return pid;
}

bool ReadSome(int fd, std::string* sink) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      sink->append(buffer, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

bool StillRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // "PID (NAME) STATE ...": the name may hold anything, a ')' too.
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

bool StillRunsAfterAWhile(pid_t pid) {
  for (int i = 0; i < 500 && StillRuns(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return StillRuns(pid);
}

int WaitStatus(pid_t pid, bool block) {
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  return done == pid ? status : -1;
}

}  // namespace testing_support::child_process
