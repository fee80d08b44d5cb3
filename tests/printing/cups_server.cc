#include "tests/printing/cups_server.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>
#include <utility>

#include "tests/support/test_env.h"

extern char** environ;

namespace printing_test {

namespace {

using Clock = std::chrono::steady_clock;

// cupsd.conf after the Listen line. Every client may do anything: only this
// test reaches the socket, and lpadmin would otherwise need a password to
// add a queue. The debug log shows each job's steps when a test fails.
constexpr char kServerSettings[] =
    "LogLevel debug\n"
    // No announcing of queues on the network, no web pages.
    "Browsing No\n"
    "WebInterface No\n"
    "DefaultAuthType None\n"
    "<Location />\n"
    "  Order allow,deny\n"
    "  Allow all\n"
    "</Location>\n"
    "<Policy default>\n"
    "  <Limit All>\n"
    "    Order deny,allow\n"
    "    Allow all\n"
    "  </Limit>\n"
    "</Policy>\n";

// cups-files.conf: every file cupsd writes lies under `dir`, the printcap
// included (its default is in /run). The programs it starts (backends,
// filters) still come from the installed ServerBin and DataDir.
std::string FilesConfiguration(const std::string& dir) {
  const std::pair<const char*, const char*> kPlaces[] = {
      {"ServerRoot", "root"},         {"RequestRoot", "spool"},
      {"CacheDir", "cache"},          {"StateDir", "state"},
      {"TempDir", "tmp"},             {"ErrorLog", "log/error_log"},
      {"AccessLog", "log/access_log"}, {"PageLog", "log/page_log"},
      {"Printcap", "printcap"}};
  std::string text;
  for (const auto& [directive, place] : kPlaces) {
    text += std::string(directive) + " " + dir + "/" + place + "\n";
  }
  return text;
}

bool Exited(pid_t pid, int& status) { return ::waitpid(pid, &status, WNOHANG) == pid; }

}  // namespace

std::string FindCupsTool(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(std::string(path != nullptr ? path : "") +
                         ":/usr/sbin:/sbin:/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty()) continue;
    const std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string CupsServer::Start(const std::string& dir) {
  const std::string cupsd = FindCupsTool("cupsd");
  if (cupsd.empty()) return "cupsd is not installed";
  dir_ = dir;
  // A Unix socket's path may be at most 107 bytes long.
  socket_ = dir + "/cups.sock";
  if (socket_.size() > 100) return "the socket path is too long: " + socket_;
  std::error_code error;
  for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log"}) {
    std::filesystem::create_directories(dir + "/" + sub, error);
    if (error) return "cannot make " + dir + "/" + sub + ": " + error.message();
  }
  // The backends run as cupsd's unprivileged user (lp), even under a root
  // cupsd, and open the job's file in the spool: the way there must let
  // that user pass. cupsd sets the spool's own permissions itself.
  ::chmod(dir.c_str(), 0711);
  testing_support::WriteFile(dir + "/cupsd.conf", "Listen " + socket_ + "\n" + kServerSettings);
  testing_support::WriteFile(dir + "/cups-files.conf", FilesConfiguration(dir));

  const std::string out = dir + "/log/cupsd.out";
  std::vector<std::string> args = {
      cupsd, "-f", "-c", dir + "/cupsd.conf", "-s", dir + "/cups-files.conf"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) return std::string("cannot start cupsd: ") + std::strerror(errno);
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec. A test process that
    // dies without its clean-up takes cupsd with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) _exit(126);
    const int in = ::open("/dev/null", O_RDONLY);
    const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || log < 0 || ::dup2(in, 0) < 0 || ::dup2(log, 1) < 0 || ::dup2(log, 2) < 0) {
      _exit(126);
    }
    ::execve(argv[0], argv.data(), environ);
    _exit(127);
  }

  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    int status = 0;
    if (Exited(pid_, status)) {
      pid_ = -1;
      return "cupsd ended at once (" +
             (WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status))
                                : "signal " + std::to_string(WTERMSIG(status))) +
             "): " + testing_support::ReadFile(out) + LogTail();
    }
    if (Answers()) return "";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  Stop();
  return "cupsd did not answer within 10 seconds: " + LogTail();
}

bool CupsServer::Answers() const {
  if (::access(socket_.c_str(), F_OK) != 0) return false;
  const testing_support::RunResult run = Client("lpstat", {"-r"});
  return run.Exited(0) && run.Stdout.find("scheduler is running") != std::string::npos;
}

void CupsServer::Stop() {
  if (pid_ <= 0) return;
  int status = 0;
  ::kill(pid_, SIGTERM);
  const auto deadline = Clock::now() + std::chrono::seconds(5);
  bool ended = false;
  while (!(ended = Exited(pid_, status)) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

testing_support::RunResult CupsServer::Client(const std::string& tool,
                                              std::vector<std::string> args) const {
  testing_support::RunOptions options;
  options.Args = std::move(args);
  options.Env = {ClientEnvironment(), {"HOME", dir_}};
  options.KillAfterSeconds = 20;
  const std::string path = FindCupsTool(tool);
  if (path.empty()) {
    testing_support::RunResult missing;
    missing.ExitCode = 127;
    missing.Stderr = tool + " is not installed";
    return missing;
  }
  return testing_support::RunProgram(path, options);
}

std::vector<std::string> CupsServer::JobTitles(const std::string& queue) const {
  cupsSetServer(socket_.c_str());
  cups_job_t* jobs = nullptr;
  const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) titles.emplace_back(jobs[i].title != nullptr ? jobs[i].title : "");
  cupsFreeJobs(count, jobs);
  return titles;
}

std::string CupsServer::AllJobs() const { return Client("lpstat", {"-W", "all", "-o"}).Stdout; }

std::string CupsServer::LogTail() const {
  const std::string log = testing_support::ReadFile(dir_ + "/log/error_log");
  size_t start = log.size();
  for (int lines = 0; lines < 30 && start > 0; ++lines) {
    start = log.rfind('\n', start - 1);
    if (start == std::string::npos) {
      start = 0;
      break;
    }
  }
  return "\n--- cupsd error_log, last lines ---\n" + log.substr(start);
}

}  // namespace printing_test
