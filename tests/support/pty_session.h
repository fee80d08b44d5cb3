// A program run on a pseudo-terminal of its own, as a user at a terminal
// runs it: the terminal is its standard input, output and error and its
// controlling terminal, so that Ctrl-C typed there reaches it as SIGINT.
//
// The test keeps the terminal's slave side open too, to read the terminal's
// modes at any time (also after the program has ended) and so that the end
// of the program does not hang up the terminal before its output is read.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "tests/support/run_program.h"

namespace testing_support {

class PtySession {
 public:
  // Starts `program` on a new 80 x 25 terminal in its default modes (echo,
  // line editing, signals), with the arguments, working directory and
  // environment RunProgram would give it, and TERM=xterm unless options
  // name another. Keys are typed with Type(): options.Input is not used.
  // options.KillAfterSeconds also bounds the waits below. Throws
  // std::runtime_error when the program cannot be started.
  PtySession(const std::string& program, const RunOptions& options);
  // Kills a program still running, and closes the terminal.
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Collects the terminal's output until `condition` holds (tested after
  // each piece of output and between them), the program ends or the safety
  // net is reached. Returns whether the condition held.
  bool WaitUntil(const std::function<bool()>& condition);
  // Whether the terminal is in key-at-a-time mode without echo, as a
  // program sets it to read keys.
  bool KeysAreRaw() const;
  // Keys typed at the terminal.
  void Type(std::string_view bytes);
  // Sends `signal` to the program's process.
  void Signal(int signal);
  // Waits for the program's end, collecting its output; the wait status, or
  // -1 when the safety net had to kill it.
  int WaitForEnd();

  bool Ended() const { return ended_; }
  // Everything the program wrote to the terminal (after the terminal's
  // output processing: LF arrives as CR LF).
  const std::string& Output() const { return output_; }
  // The terminal's current modes.
  struct termios Modes() const;

 private:
  void Collect(int timeoutMs);
  void Reap(bool block);

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  bool killed_ = false;
  int status_ = 0;
  std::string output_;
  long long deadline_ = 0;  // steady clock, milliseconds
};

}  // namespace testing_support
