// Paths as the machine spells them. Linux has one separator; Windows takes
// both "\" and "/", writes "\", and starts a whole path with a drive
// ("C:\stock"), a share ("\\server\share") or a separator. A drive
// designator alone ("E:") or before a relative path ("E:STOCK") is on
// Windows that drive's current directory, as cmd.exe takes it; on Linux
// "E:" is a name like any other.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }
#else
inline constexpr char kPathSeparator = '/';
constexpr bool IsPathSeparator(char c) { return c == '/'; }
#endif

// Whether `path` starts with a drive designator, a letter and a colon
// ("E:", "e:\stock", "E:STOCK"): always false on Linux.
constexpr bool StartsWithDrive(std::string_view path) {
#ifdef _WIN32
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
#else
  return false;
#endif
}

// Whether `path` names the same place whatever directory is current.
inline bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && IsPathSeparator(path[0])) return true;
  // "C:\x"; "C:x" is relative to drive C's current directory.
  return StartsWithDrive(path) && path.size() >= 3 && IsPathSeparator(path[2]);
}

// Where the last name in `path` starts: after its last separator, or after
// the drive designator of "E:CODEX.IDX"; 0 for a bare name.
constexpr size_t NameStart(std::string_view path) {
  for (size_t at = path.size(); at > 0; --at) {
    if (IsPathSeparator(path[at - 1])) return at;
  }
  return StartsWithDrive(path) ? 2 : 0;
}

// `name` in `directory`, with one separator between them; none after a
// drive alone, whose current directory "E:" is ("E:CODEX.IDX").
inline std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  const bool driveAlone = directory.size() == 2 && StartsWithDrive(directory);
  if (!joined.empty() && !IsPathSeparator(joined.back()) && !driveAlone) joined += kPathSeparator;
  joined += name;
  return joined;
}

// The last separator in `path`; nullptr when there is none.
inline const char* LastPathSeparator(const char* path) {
  const char* last = nullptr;
  for (const char* c = path; *c != '\0'; ++c) {
    if (IsPathSeparator(*c)) last = c;
  }
  return last;
}

}  // namespace platform
