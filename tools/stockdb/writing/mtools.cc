/*
 * Builds the arguments mtools takes for a volume inside an image, runs one tool, and reduces its
 * outcome to true or a single line of error text. Run passes its argument list on unquoted;
 * CommandLine renders such a list with shell quoting, for display only.
 */
#include "tools/stockdb/writing/mtools.h"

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
    // The path already ends in a slash at the start, so leading and doubled separators fall away:
    // "\STOCK\\OLD" becomes "::/STOCK/OLD", and the root stays "::/".
    if (slash == '/' && (path.back() == '/')) continue;
    path += slash;
  }
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

bool Run(const char* tool, const std::vector<std::string>& arguments, std::string* error) {
  // Only a journal left in an image by an interrupted run gets here on such
  // a system: every writer refuses before its first tool.
  if (!platform::Files()->RunsPrograms()) {
    *error = std::string("cannot start ") + tool + ": mtools does not run on this system (it does on Linux)";
    return false;
  }
  platform::ProgramEnd end;
  // The status tells only whether the tool could be started; how it ended is in `end`.
  const base::Status started = platform::Files()->RunProgram(tool, arguments, {"MTOOLS_SKIP_CHECK=1"}, &end);
  if (!started.IsOk()) {
    const int e = started.Errno();
    *error = std::string("cannot start ") + tool + ": " + std::strerror(e) +
             (e == ENOENT ? " (mtools is not installed: apt install mtools)" : "");
    return false;
  }
  if (end.Exited && end.ExitCode == 0) return true;
  // Its last line says what went wrong; the lines before are warnings.
  std::string said = std::move(end.ErrorOutput);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  // The trailing line ends had to go first, or the last newline would be the final one and leave
  // nothing: "warning\ndisk full\n" becomes "disk full".
  if (const size_t newline = said.rfind('\n'); newline != std::string::npos) said.erase(0, newline + 1);
  *error = std::string(tool) + " failed" + (said.empty() ? std::string() : ": " + said) +
           (!end.Exited ? " (killed by signal " + std::to_string(end.Signal) + ")" : "");
  return false;
}

std::string CommandLine(const char* tool, const std::vector<std::string>& arguments) {
  std::string line = tool;
  for (const std::string& a : arguments) {
    line += ' ';
    // An empty argument is not plain: unquoted it would vanish from the line, so it is shown as
    // ''.
    const bool plain = !a.empty() && a.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                         "0123456789@%+=:,./_-") == std::string::npos;
    if (plain) {
      line += a;
      continue;
    }
    line += '\'';
    // A single quote cannot stand inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting opened again: it's becomes 'it'\''s'.
    for (char c : a) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

}  // namespace stockdb::mtools
