#include "tests/support/restricted_run.h"

#include <unistd.h>

#include <filesystem>

namespace testing_support {
namespace {

namespace fs = std::filesystem;

constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr char kUnshare[] = "/usr/bin/unshare";

// The mount is made by a shell in the new namespace, which then becomes
// the program: sh -c SCRIPT sh DIRECTORY PROGRAM ARGS...
constexpr char kMountScript[] =
    "mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" || exit 125; shift; exec \"$@\"";

// One page of tmpfs, filled to the last byte before the program starts.
constexpr char kFullMountScript[] =
    "mount -t tmpfs -o size=4k,mode=1777 tmpfs \"$1\" || exit 125; cat /dev/zero >\"$1/.filler\" 2>/dev/null;"
    " [ -s \"$1/.filler\" ] || exit 125; shift; exec \"$@\"";

// The words that run a program under `script` in a mount namespace of its
// own, or nothing, with the reason, where this machine refuses it.
std::optional<std::vector<std::string>> InMountNamespace(const char* script, const std::string& directory,
                                                         const char* what, std::string* whyNot) {
  if (::geteuid() != 0) {
    *whyNot = std::string(what) + " needs the superuser";
    return std::nullopt;
  }
  if (::access(kUnshare, X_OK) != 0) {
    *whyNot = std::string(kUnshare) + " is not installed";
    return std::nullopt;
  }
  std::vector<std::string> prefix{kUnshare, "--mount", "--", "/bin/sh", "-c", script, "sh", directory};
  // A container may refuse new mount namespaces or mounts in them.
  const RunResult probe = RunProgramUnder(prefix, "/bin/true", {});
  if (!probe.Exited(0)) {
    *whyNot = "this machine refuses " + std::string(what) + " in a mount namespace (" + probe.Describe() + ")";
    return std::nullopt;
  }
  return prefix;
}

}  // namespace

std::optional<std::vector<std::string>> AsUnprivilegedUser(std::string* whyNot) {
  if (::geteuid() != 0) return std::vector<std::string>{};
  if (::access(kSetpriv, X_OK) != 0) {
    *whyNot = std::string("running as root, and ") + kSetpriv + " is not installed";
    return std::nullopt;
  }
  return std::vector<std::string>{kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

std::optional<std::vector<std::string>> WithReadOnlyMount(const std::string& directory, std::string* whyNot) {
  return InMountNamespace(kMountScript, directory, "a read-only bind mount", whyNot);
}

std::optional<std::vector<std::string>> WithFullFileSystem(const std::string& directory, std::string* whyNot) {
  return InMountNamespace(kFullMountScript, directory, "a full tmpfs mount", whyNot);
}

void OpenToEveryone(const std::string& root, const std::vector<std::string>& directories) {
  for (const std::string& directory : directories) {
    // Each directory on the way needs the search bit, and mkdtemp makes its directory with mode
    // 0700. The climb stops at root, compared by spelling, or at the top of the file system.
    for (fs::path p = directory; !p.empty(); p = p.parent_path()) {
      fs::permissions(p, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
      if (p == fs::path(root) || p == p.parent_path()) break;
    }
    fs::permissions(directory, fs::perms::all);
    for (const auto& entry : fs::directory_iterator(directory)) {
      if (entry.is_regular_file()) {
        // This replaces the mode, so execute bits are dropped.
        fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
      }
    }
  }
}

RunResult RunProgramUnder(const std::vector<std::string>& prefix, const std::string& program, RunOptions options) {
  if (prefix.empty()) return RunProgram(program, options);
  // Prefix {a, b} with program p and argument x runs a with the arguments b, p, x.
  std::vector<std::string> args(prefix.begin() + 1, prefix.end());
  args.push_back(program);
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  options.Args = std::move(args);
  return RunProgram(prefix.front(), options);
}

}  // namespace testing_support
