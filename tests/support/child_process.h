// Starting a program as a child process, shared by RunProgram and
// PtySession: its argv and environment from RunOptions, its standard files,
// the signal dispositions of a foreground job, and a start that fails
// reported as an exception instead of an exit code the test would misread.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace testing_support::child_process {

// The child's environment as NAME=VALUE strings: PATH and HOME inherited,
// STOCK_SPEAKER=off, the preload of RunOptions::FakeTime, then
// options.Env (later names winning), without options.Unset.
std::vector<std::string> Environment(const RunOptions& options);

struct StandardFiles {
  int Input = -1;
  int Output = -1;
  int Error = -1;
  // A terminal made the child's controlling terminal, in a session of its
  // own, so that keys like Ctrl-C typed there reach it; -1 for none.
  int ControllingTerminal = -1;
};

// Starts `program` with options.Args, options.WorkingDirectory and
// Environment(options). Throws std::runtime_error, naming the step that
// failed, when the program cannot be started.
pid_t Start(const std::string& program, const RunOptions& options, const StandardFiles& files);

// Appends what one read of `fd` gives; false at its end or on an error
// other than an interruption (EAGAIN included: nothing more for now).
bool ReadSome(int fd, std::string* sink);

// The child's wait status; with `block` false, -1 while it still runs.
int WaitStatus(pid_t pid, bool block);

// Whether process `pid` still runs: neither gone nor a zombie waiting for
// whoever inherited it to reap it. For a test that requires a program's
// children ended with it.
bool StillRuns(pid_t pid);

// Waits, 10 ms at a time and for 5 seconds at most, for `pid` to end, as a
// kill is sent and not waited for; whether it still runs then.
bool StillRunsAfterAWhile(pid_t pid);

[[noreturn]] void Fail(const std::string& what);

// A file descriptor closed with the object.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Close(); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  void Close();

 private:
  int fd_;
};

}  // namespace testing_support::child_process
