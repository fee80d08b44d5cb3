#include "platform/dos_name.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/file_system.h"
#include "platform/path.h"
#include "text/name_case.h"

namespace platform {
namespace {

// name in directory into out; false when it does not fit.
bool Join(const char* directory, const char* name, char* out, size_t size) {
  const size_t d = std::strlen(directory);
  const size_t n = std::strlen(name);
  const bool slash = d > 0 && !IsPathSeparator(directory[d - 1]);
  if (d + (slash ? 1 : 0) + n + 1 > size) return false;
  std::memcpy(out, directory, d);
  if (slash) out[d] = kPathSeparator;
  std::memcpy(out + d + (slash ? 1 : 0), name, n + 1);
  return true;
}

}  // namespace

int FindDosName(const char* directory, const char* name, DosName* found) {
  const size_t length = std::strlen(name);
  if (length > kMaxNameLength) return ENAMETOOLONG;
  std::memcpy(found->Found, name, length + 1);
  found->Other[0] = '\0';
  const char* listed = directory[0] == '\0' ? "." : directory;

  char exact[kMaxPathLength];
  if (!Join(listed, name, exact, sizeof exact)) return ENAMETOOLONG;
  FileFacts facts;
  // A directory that cannot be searched: the open would fail the same way,
  // and no other name could be found.
  if (const base::Status looked = Files()->Look(exact, &facts, false); !looked.IsOk()) {
    return looked.Errno() != 0 ? looked.Errno() : EIO;
  }
  if (facts.Kind != FileKind::kMissing) return 0;

  std::vector<std::string> names;
  if (const base::Status listing = Files()->ListDirectory(listed, &names); !listing.IsOk()) {
    // A directory this user may search but not list answers only for the
    // exact name. Any other failure (a path through a file, a disk that
    // fails) is said as it is: taken for "no such file", it would have the
    // store create an empty file beside the one it could not see.
    const int error = listing.Errno() != 0 ? listing.Errno() : EIO;
    return error == EACCES || error == EPERM ? ENOENT : error;
  }
  int matches = 0;
  for (const std::string& entry : names) {
    if (!text::SameNameWithoutCase(entry.c_str(), name)) continue;
    char* into = matches == 0 ? found->Found : found->Other;
    std::strncpy(into, entry.c_str(), kMaxNameLength);
    into[kMaxNameLength] = '\0';
    if (++matches == 2) break;
  }
  if (matches == 0) return ENOENT;
  return matches == 1 ? 0 : kNameNotUnique;
}

std::vector<std::string> DirectoriesHolding(const char* directory, const char* name) {
  std::vector<std::string> holding;
  const std::string listed = directory[0] == '\0' ? "." : directory;
  std::vector<std::string> names;
  if (!Files()->ListDirectory(listed, &names).IsOk()) return holding;
  for (const std::string& child : names) {
    const std::string path = JoinPath(listed, child);
    FileFacts facts;
    if (!Files()->Look(path, &facts).IsOk() || facts.Kind != FileKind::kDirectory) continue;
    DosName found;
    if (FindDosName(path.c_str(), name, &found) == 0) holding.push_back(child);
  }
  std::sort(holding.begin(), holding.end());
  return holding;
}

int ResolveDosPath(const char* path, char* resolved, size_t size, DosName* found) {
  const char* slash = LastPathSeparator(path);
  char directory[kMaxPathLength];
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
