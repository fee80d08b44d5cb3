#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "tests/support/scratch_dir.h"

namespace testing_support {

const char* const kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

bool FakeTimeAvailable() { return access(kFakeTimeLibrary, R_OK) == 0; }

namespace {

// The child's environment as NAME=VALUE strings, later names winning.
std::vector<std::string> ChildEnvironment(const RunOptions& options) {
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

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

// A file holding the input bytes, positioned at its start: the child reads
// them and then meets end of input, whether or not it reads them all.
int InputFile(const std::string& bytes) {
  FILE* f = std::tmpfile();
  if (f == nullptr) Fail("tmpfile");
  int fd = ::dup(fileno(f));
  std::fclose(f);
  if (fd < 0) Fail("dup");
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      Fail("writing the input file");
    }
    done += static_cast<size_t>(n);
  }
  if (::lseek(fd, 0, SEEK_SET) != 0 || ::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    ::close(fd);
    Fail("preparing the input file");
  }
  return fd;
}

// Tells the parent why the child could not start, then ends the child.
[[noreturn]] void ChildFailed(int report_fd, int stage) {
  int message[2] = {stage, errno};
  ssize_t ignored = ::write(report_fd, message, sizeof message);
  (void)ignored;
  _exit(127);
}

}  // namespace

std::string RunResult::Describe() const {
  std::string s = Signal != 0 ? "signal " + std::to_string(Signal) : "exit " + std::to_string(ExitCode);
  if (!Stderr.empty()) s += ", stderr: " + Stderr;
  return s;
}

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  std::vector<std::string> args{program};
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  const std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> argv, envp;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* cwd = options.WorkingDirectory.empty() ? nullptr : options.WorkingDirectory.c_str();

  Fd input(InputFile(options.Input));
  int out_pipe[2], err_pipe[2], report_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) Fail("pipe");
  Fd out_read(out_pipe[0]), out_write(out_pipe[1]);
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) Fail("pipe");
  Fd err_read(err_pipe[0]), err_write(err_pipe[1]);
  if (::pipe2(report_pipe, O_CLOEXEC) != 0) Fail("pipe");
  Fd report_read(report_pipe[0]), report_write(report_pipe[1]);

  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::dup2(input.get(), 0) < 0 || ::dup2(out_write.get(), 1) < 0 || ::dup2(err_write.get(), 2) < 0)
      ChildFailed(report_write.get(), 1);
    if (cwd != nullptr && ::chdir(cwd) != 0) ChildFailed(report_write.get(), 2);
    ::execve(argv[0], argv.data(), envp.data());
    ChildFailed(report_write.get(), 3);
  }

  input.Close();
  out_write.Close();
  err_write.Close();
  report_write.Close();

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.KillAfterSeconds);
  bool killed = false;
  std::string* sinks[2] = {&result.Stdout, &result.Stderr};
  Fd* sources[2] = {&out_read, &err_read};
  while (out_read.get() >= 0 || err_read.get() >= 0) {
    pollfd fds[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (sources[i]->get() < 0) continue;
      fds[count] = {sources[i]->get(), POLLIN, 0};
      which[count++] = i;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const int ready = ::poll(fds, count, left.count() > 0 ? static_cast<int>(left.count()) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // Out of time: end the child. Whatever still holds the pipes open is
      // not waited for.
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    for (int j = 0; j < count; ++j) {
      if (fds[j].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(fds[j].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[which[j]]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        sources[which[j]]->Close();
      }
    }
  }
  out_read.Close();
  err_read.Close();

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid");
  }

  int message[2];
  if (::read(report_read.get(), message, sizeof message) == static_cast<ssize_t>(sizeof message)) {
    static const char* const stages[] = {"", "redirecting its standard files", "entering its working directory",
                                         "executing"};
    errno = message[1];
    Fail("cannot start " + program + " (" + stages[message[0]] + (cwd != nullptr ? std::string(", cwd ") + cwd : "") + ")");
  }

  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
  }
  if (killed && result.Signal == 0) result.Signal = SIGKILL;
  return result;
}

std::vector<std::string> ReportRun::ScreenRows() const {
  std::vector<std::string> rows;
  size_t start = 0;
  for (size_t end; (end = Screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(Screen.substr(start, end - start));
  return rows;
}

ReportRun RunReport(const std::string& program, RunOptions options, const std::string& captureDir) {
  ReportRun run;
  run.PrinterPath = captureDir + "/printer.out";
  run.ScreenPath = captureDir + "/screen.txt";
  bool printer_set = false, screen_set = false;
  for (const auto& [name, value] : options.Env) {
    if (name == "STOCK_LPT1") {
      printer_set = true;
      run.PrinterPath = value;
    }
    if (name == "STOCK_SCREEN_DUMP") {
      screen_set = true;
      run.ScreenPath = value;
    }
  }
  if (!printer_set) {
    ::unlink(run.PrinterPath.c_str());
    options.Env.emplace_back("STOCK_LPT1", run.PrinterPath);
  }
  if (!screen_set) {
    ::unlink(run.ScreenPath.c_str());
    options.Env.emplace_back("STOCK_SCREEN_DUMP", run.ScreenPath);
  }
  run.Process = RunProgram(program, options);
  if (!run.PrinterPath.empty() && run.PrinterPath[0] != '|') run.Printer = ReadFile(run.PrinterPath);
  run.Screen = ReadFile(run.ScreenPath);
  return run;
}

}  // namespace testing_support
