#include "tools/stockdb/database/mtools.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/file_system.h"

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

namespace {

// The line of the tool that was stopped, once one was: process-wide, as the
// stop holds for every write into an image that follows in this process.
std::string& StopLine() {
  static std::string line;
  return line;
}

// The image of a tool's "-i IMAGE[@@OFFSET]".
std::string ImageOf(const std::vector<std::string>& arguments) {
  for (size_t i = 0; i + 1 < arguments.size(); ++i) {
    if (arguments[i] == "-i") return arguments[i + 1];
  }
  return "";
}

}  // namespace

std::chrono::milliseconds TimeLimit(uint64_t bytes) {
  // mtools reads the boot sector, the FAT and a directory or two, and writes
  // a few of their sectors: milliseconds on any image we have met, a second
  // or so for a FAT32 FAT of tens of MiB on a slow stick. Ten seconds is
  // far past that, and short enough that a hang is said while the user is
  // still waiting. Each MiB copied in gets two seconds more, a floor of
  // half a MiB a second, below the slowest USB stick: a writer stopped
  // early leaves the image half written, far worse than a wait.
  constexpr int64_t kBaseMilliseconds = 10'000;
  constexpr int64_t kMillisecondsPerMiB = 2'000;
  constexpr uint64_t kMiB = uint64_t{1} << 20;
  return std::chrono::milliseconds(kBaseMilliseconds +
                                   static_cast<int64_t>((bytes * kMillisecondsPerMiB + kMiB - 1) / kMiB));
}

std::string FsckCommand(const std::string& imageArgument) {
  const size_t at = imageArgument.rfind("@@");
  if (at == std::string::npos) return CommandLine("fsck.fat", {"-n", imageArgument});
  // fsck.fat takes no offset: the volume in a partition needs a device.
  const std::string offset = imageArgument.substr(at + 2);
  return "fsck.fat -n DEVICE (DEVICE: what " +
         CommandLine("losetup", {"-f", "--show", "-o", offset, imageArgument.substr(0, at)}) + " gives)";
}

bool Stopped() { return !StopLine().empty(); }
const std::string& StoppedLine() { return StopLine(); }

base::Status Run(const char* tool, const std::vector<std::string>& arguments, uint64_t bytes) {
  using base::Status;
  // Only a journal left in an image by an interrupted run gets here on such
  // a system: every writer refuses before its first tool.
  if (!platform::Files()->RunsPrograms()) {
    return Status::Invalid(std::string("cannot start ") + tool + ": mtools does not run on this system (it does on Linux)");
  }
  if (Stopped()) return Status::Invalid(std::string(tool) + " was not started, as mtools did not finish before");
  const std::chrono::milliseconds limit = TimeLimit(bytes);
  platform::ProgramEnd end;
  const base::Status started =
      platform::Files()->RunProgram(tool, arguments, {"MTOOLS_SKIP_CHECK=1"}, limit, &end);
  if (!started.IsOk()) {
    const int e = started.Errno();
    return Status::Invalid(std::string("cannot start ") + tool + ": " + std::strerror(e) +
                           (e == ENOENT ? " (mtools is not installed: apt install mtools)" : ""));
  }
  if (end.TimedOut) {
    const int64_t seconds = (limit.count() + 999) / 1000;
    StopLine() = "mtools did not finish: " + CommandLine(tool, arguments) + " ran past its limit of " +
                 std::to_string(seconds) + " seconds and was stopped; the image may be damaged: " +
                 FsckCommand(ImageOf(arguments)) + " checks it (and changes nothing)";
    return Status::Invalid(StopLine());
  }
  if (end.Exited && end.ExitCode == 0) return Status::Ok();
  // Its last line says what went wrong; the lines before are warnings.
  std::string said = std::move(end.ErrorOutput);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (const size_t newline = said.rfind('\n'); newline != std::string::npos) said.erase(0, newline + 1);
  return Status::Invalid(std::string(tool) + " failed" + (said.empty() ? std::string() : ": " + said) +
                         (!end.Exited ? " (killed by signal " + std::to_string(end.Signal) + ")" : ""));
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
