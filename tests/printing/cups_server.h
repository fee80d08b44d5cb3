// A print spooler of the test's own: cupsd in the foreground with every file
// it writes (configuration, spool, cache, state, logs) under one directory,
// reached through a Unix socket in that directory. Nothing of the machine's
// own spooler is used or changed; the clients find this one through
// CUPS_SERVER.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"

namespace printing_test {

// The full path of a CUPS program (cupsd, lp, lpadmin, ...) on PATH or in
// the system directories where the administration programs live; "" when
// it is not installed.
std::string FindCupsTool(const std::string& name);

class CupsServer {
 public:
  CupsServer() = default;
  CupsServer(const CupsServer&) = delete;
  CupsServer& operator=(const CupsServer&) = delete;
  ~CupsServer() { Stop(); }

  // Starts cupsd with its files under `dir` (made here) and waits, at most
  // 10 seconds, until it answers. Returns "" when it runs, otherwise why it
  // could not start (the end of its log included). Every directory above
  // `dir` must let other users pass: the backends do not run as root.
  std::string Start(const std::string& dir);

  // Ends cupsd by its process id: SIGTERM, then SIGKILL after 5 seconds.
  void Stop();

  // NAME=VALUE for the environment of every client and program that prints.
  std::pair<std::string, std::string> ClientEnvironment() const { return {"CUPS_SERVER", socket_}; }

  // Runs the CUPS program `tool` (lpadmin, lpstat, cupsreject, ...) against this server.
  testing_support::RunResult Client(const std::string& tool, std::vector<std::string> args) const;

  // The names of every job `queue` has had, whatever their state, oldest
  // first, as the spooler's own client library reads them.
  std::vector<std::string> JobTitles(const std::string& queue) const;

  // Every job the spooler knows, whatever its state, one line each.
  std::string AllJobs() const;

  // The last lines of cupsd's error log, for failure messages.
  std::string LogTail() const;

  // Both of the above, for the failure of a test that waits for a job.
  std::string JobsAndLog() const { return "jobs: " + AllJobs() + LogTail(); }

 private:
  bool Answers() const;

  std::string dir_;
  std::string socket_;
  pid_t pid_ = -1;
};

}  // namespace printing_test
