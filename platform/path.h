// Paths as the machine spells them. Linux has one separator; Windows takes
// both "\" and "/", writes "\", and starts a whole path with a drive
// ("C:\stock"), a share ("\\server\share") or a separator.
#pragma once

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

// Whether `path` names the same place whatever directory is current.
inline bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && IsPathSeparator(path[0])) return true;
#ifdef _WIN32
  // "C:\x"; "C:x" is relative to drive C's current directory.
  return path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2]);
#else
  return false;
#endif
}

// `name` in `directory`, with one separator between them.
inline std::string JoinPath(std::string_view directory, std::string_view name) {
  std::string joined(directory);
  if (!joined.empty() && !IsPathSeparator(joined.back())) joined += kPathSeparator;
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
