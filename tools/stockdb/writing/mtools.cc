#include "tools/stockdb/writing/mtools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace stockdb::mtools {

std::string ImageArgument(const std::string& image, uint64_t volumeOffset) {
  return volumeOffset == 0 ? image : image + "@@" + std::to_string(volumeOffset);
}

std::string VolumePath(std::string_view directory, std::string_view name) {
  std::string path = "::/";
  for (char c : directory) {
    const char slash = c == '\\' ? '/' : c;
    if (slash == '/' && (path.back() == '/')) continue;
    path += slash;
  }
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

bool Run(const char* tool, const std::vector<std::string>& arguments, std::string* error) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(tool));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> settings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "MTOOLS_SKIP_CHECK=", 18) != 0) settings.emplace_back(*e);
  }
  settings.emplace_back("MTOOLS_SKIP_CHECK=1");
  std::vector<char*> envp;
  for (std::string& s : settings) envp.push_back(s.data());
  envp.push_back(nullptr);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    *error = std::string("cannot start ") + tool + ": " + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  pid_t pid = 0;
  const int spawned = ::posix_spawnp(&pid, tool, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    *error = std::string("cannot start ") + tool + ": " + std::strerror(spawned) +
             (spawned == ENOENT ? " (mtools is not installed: apt install mtools)" : "");
    return false;
  }
  std::string said;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (said.size() < 4096) said.append(buffer, static_cast<size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  // Its last line says what went wrong; the lines before are warnings.
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (const size_t newline = said.rfind('\n'); newline != std::string::npos) said.erase(0, newline + 1);
  *error = std::string(tool) + " failed" + (said.empty() ? std::string() : ": " + said) +
           (WIFSIGNALED(status) ? " (killed by signal " + std::to_string(WTERMSIG(status)) + ")" : "");
  return false;
}

std::string CommandLine(const char* tool, const std::vector<std::string>& arguments) {
  std::string line = tool;
  for (const std::string& a : arguments) {
    line += ' ';
    const bool plain = !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789@%+=:,./_-") == std::string::npos;
    if (plain) {
      line += a;
      continue;
    }
    line += '\'';
    for (char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace stockdb::mtools
