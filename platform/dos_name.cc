#include "platform/dos_name.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "text/name_case.h"

namespace platform {
namespace {

// directory + "/" + name into out; false when it does not fit.
bool Join(const char* directory, const char* name, char* out, size_t size) {
  const size_t d = std::strlen(directory);
  const size_t n = std::strlen(name);
  const bool slash = d > 0 && directory[d - 1] != '/';
  if (d + (slash ? 1 : 0) + n + 1 > size) return false;
  std::memcpy(out, directory, d);
  if (slash) out[d] = '/';
  std::memcpy(out + d + (slash ? 1 : 0), name, n + 1);
  return true;
}

}  // namespace

int FindDosName(const char* directory, const char* name, DosName* found) {
  const size_t length = std::strlen(name);
  if (length > NAME_MAX) return ENAMETOOLONG;
  std::memcpy(found->Found, name, length + 1);
  found->Other[0] = '\0';
  const char* listed = directory[0] == '\0' ? "." : directory;

  char exact[PATH_MAX];
  if (!Join(listed, name, exact, sizeof exact)) return ENAMETOOLONG;
  struct stat st {};
  if (::lstat(exact, &st) == 0) return 0;
  // A directory that cannot be searched, or a path through a file: the
  // open would fail the same way, and no other name could be found.
  if (errno != ENOENT) return errno;

  DIR* dir = ::opendir(listed);
  if (dir == nullptr) return ENOENT;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!text::SameNameWithoutCase(entry->d_name, name)) continue;
    // "." and ".." hold no letters, so they match only themselves.
    char* into = matches == 0 ? found->Found : found->Other;
    std::strncpy(into, entry->d_name, NAME_MAX);
    into[NAME_MAX] = '\0';
    if (++matches == 2) break;
  }
  ::closedir(dir);
  if (matches == 0) return ENOENT;
  return matches == 1 ? 0 : ENOTUNIQ;
}

std::vector<std::string> DirectoriesHolding(const char* directory, const char* name) {
  std::vector<std::string> holding;
  const std::string listed = directory[0] == '\0' ? "." : directory;
  DIR* dir = ::opendir(listed.c_str());
  if (dir == nullptr) return holding;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view child = entry->d_name;
    if (child == "." || child == "..") continue;
    const std::string path = listed + "/" + entry->d_name;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    DosName found;
    if (FindDosName(path.c_str(), name, &found) == 0) holding.emplace_back(child);
  }
  ::closedir(dir);
  std::sort(holding.begin(), holding.end());
  return holding;
}

int ResolveDosPath(const char* path, char* resolved, size_t size, DosName* found) {
  const char* slash = std::strrchr(path, '/');
  char directory[PATH_MAX];
  const char* name = path;
  directory[0] = '\0';
  if (slash != nullptr) {
    // "/x" lives in "/"; "a/b/x" in "a/b".
    const size_t d = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (d >= sizeof directory) return ENAMETOOLONG;
    std::memcpy(directory, path, d);
    directory[d] = '\0';
    name = slash + 1;
  }
  const int error = FindDosName(directory, name, found);
  if (error != 0) return error;
  // A bare name leaves `directory` empty, and Join then adds no slash.
  return Join(directory, found->Found, resolved, size) ? 0 : ENAMETOOLONG;
}

}  // namespace platform
