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
  // As JoinPath: no separator after a drive alone ("E:CODEX.IDX").
  const bool slash = d > 0 && !IsPathSeparator(directory[d - 1]) && !(d == 2 && StartsWithDrive(directory));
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
#ifdef _WIN32
  // Windows finds a name in any case, so the look above answers for every
  // case: the name as the directory holds it ("CODEX.IDX" for codex.idx)
  // comes from its listing, as on Linux, so that what is said of the file
  // and the names made beside it (CODEX.IDX.bak) follow it. A name the
  // listing lacks (a short 8.3 alias) is taken as asked for.
  if (facts.Kind != FileKind::kMissing) {
    std::vector<std::string> names;
    if (!Files()->ListDirectory(listed, &names).IsOk()) return 0;
    const std::string* held = nullptr;
    for (const std::string& entry : names) {
      if (entry == name) return 0;
      if (held == nullptr && text::SameNameWithoutCase(entry.c_str(), name)) held = &entry;
    }
    if (held != nullptr) {
      std::strncpy(found->Found, held->c_str(), kMaxNameLength);
      found->Found[kMaxNameLength] = '\0';
    }
    return 0;
  }
#else
  if (facts.Kind != FileKind::kMissing) return 0;
#endif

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
  const size_t start = NameStart(path);
  char directory[kMaxPathLength];
  const char* name = path + start;
  directory[0] = '\0';
  if (start > 0) {
    // "/x" lives in "/", "C:\x" in "C:\", "C:x" in "C:"; "a/b/x" in "a/b".
    const bool root = start == 1 || (start == 3 && StartsWithDrive(path));
    const size_t d = IsPathSeparator(path[start - 1]) && !root ? start - 1 : start;
    if (d >= sizeof directory) return ENAMETOOLONG;
    std::memcpy(directory, path, d);
    directory[d] = '\0';
  }
  const int error = FindDosName(directory, name, found);
  if (error != 0) return error;
  // A bare name leaves `directory` empty, and Join then adds no slash.
  return Join(directory, found->Found, resolved, size) ? 0 : ENAMETOOLONG;
}

}  // namespace platform
