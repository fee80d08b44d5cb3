/*
 * Runs a child process to its end while gathering what it writes, and builds the capture of a
 * report program's printer and screen on top of that. Input goes through a temporary file and
 * output through two pipes, which one poll loop drains until both are closed or the deadline
 * passes; the child is reaped after that. RunReport settles the capture paths before the run and
 * reads the files once the child is gone.
 */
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

#include "tests/support/child_process.h"
#include "tests/support/scratch_dir.h"

namespace testing_support {

const char* const kFakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

bool FakeTimeAvailable() { return access(kFakeTimeLibrary, R_OK) == 0; }

namespace {

using child_process::Fail;
using child_process::Fd;

// A file holding the input bytes, positioned at its start: the child reads
// them and then meets end of input, whether or not it reads them all.
int InputFile(const std::string& bytes) {
  FILE* f = std::tmpfile();
  if (f == nullptr) Fail("tmpfile");
  // The temporary file has no name to reopen it by, so the duplicate descriptor keeps it alive
  // past fclose. A duplicate does not inherit close-on-exec, which is why the flag is set again
  // below.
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

}  // namespace

std::string RunResult::Describe() const {
  std::string s = Signal != 0 ? "signal " + std::to_string(Signal) : "exit " + std::to_string(ExitCode);
  if (!Stderr.empty()) s += ", stderr: " + Stderr;
  return s;
}

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  Fd input(InputFile(options.Input));
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
  Fd outRead(outPipe[0]), outWrite(outPipe[1]);
  if (::pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
  Fd errRead(errPipe[0]), errWrite(errPipe[1]);

  const pid_t pid = child_process::Start(program, options, {input.Get(), outWrite.Get(), errWrite.Get()});
  input.Close();
  // The parent must give up its own copies of the write ends, or the pipes would never report end
  // of file and the loop below would run into the deadline.
  outWrite.Close();
  errWrite.Close();

  RunResult result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.KillAfterSeconds);
  bool killed = false;
  std::string* sinks[2] = {&result.Stdout, &result.Stderr};
  Fd* sources[2] = {&outRead, &errRead};
  // Both pipes are watched together: a child blocked on a full stderr pipe could not go on while
  // the parent waited for stdout alone.
  while (outRead.Get() >= 0 || errRead.Get() >= 0) {
    pollfd fds[2];
    int count = 0;
    int which[2];
    for (int i = 0; i < 2; ++i) {
      if (sources[i]->Get() < 0) continue;
      fds[count] = {sources[i]->Get(), POLLIN, 0};
      // Closed pipes are left out of fds, so positions shift: once stdout has ended, fds[0] is
      // stderr and which[0] is 1.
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
      if (fds[j].revents != 0 && !child_process::ReadSome(fds[j].fd, sinks[which[j]])) sources[which[j]]->Close();
    }
  }
  outRead.Close();
  errRead.Close();

  const int status = child_process::WaitStatus(pid, true);
  if (status < 0) Fail("waitpid");
  if (WIFEXITED(status)) {
    result.ExitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.Signal = WTERMSIG(status);
  }
  // The child may have exited just before the kill reached it. The run still counts as killed, so
  // Exited() is false even if ExitCode was filled in.
  if (killed && result.Signal == 0) result.Signal = SIGKILL;
  return result;
}

std::vector<std::string> ReportRun::ScreenRows() const {
  std::vector<std::string> rows;
  size_t start = 0;
  // Text after the last LF is no row: "a\nb" gives just "a".
  for (size_t end; (end = Screen.find('\n', start)) != std::string::npos; start = end + 1)
    rows.push_back(Screen.substr(start, end - start));
  return rows;
}

ReportRun RunReport(const std::string& program, RunOptions options, const std::string& captureDir) {
  ReportRun run;
  run.PrinterPath = captureDir + "/printer.out";
  run.ScreenPath = captureDir + "/screen.txt";
  bool printerSet = false, screenSet = false;
  // A path named by the caller is taken over, the last one if the name occurs twice, and its file
  // is not removed beforehand.
  for (const auto& [name, value] : options.Env) {
    if (name == "STOCK_LPT1") {
      printerSet = true;
      run.PrinterPath = value;
    }
    if (name == "STOCK_SCREEN_DUMP") {
      screenSet = true;
      run.ScreenPath = value;
    }
  }
  if (!printerSet) {
    ::unlink(run.PrinterPath.c_str());
    options.Env.emplace_back("STOCK_LPT1", run.PrinterPath);
  }
  if (!screenSet) {
    ::unlink(run.ScreenPath.c_str());
    options.Env.emplace_back("STOCK_SCREEN_DUMP", run.ScreenPath);
  }
  run.Process = RunProgram(program, options);
  // A printer setting that begins with '|' is not read as a file, so Printer stays empty.
  if (!run.PrinterPath.empty() && run.PrinterPath[0] != '|') run.Printer = ReadFile(run.PrinterPath);
  run.Screen = ReadFile(run.ScreenPath);
  return run;
}

}  // namespace testing_support
