/*
 * Creates a temporary directory under a name of its own and, when the object goes, empties and
 * removes it.
 */
#include "tools/stockdb/writing/private_directory.h"

#include <cstdlib>
#include <vector>

#include "platform/file_system.h"

namespace stockdb {

base::Status PrivateDirectory::Make() {
  const char* base = std::getenv("TMPDIR");
  const std::string prefix = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/stockdb-";
  // Set before the attempt, so that a failure still has a path to show; the real name replaces it
  // on success.
  path_ = prefix + "XXXXXX";
  std::string made;
  if (base::Status status = platform::Files()->MakeTemporaryDirectory(prefix, &made); !status.IsOk()) return status;
  path_ = made;
  made_ = true;
  return base::Status::Ok();
}

PrivateDirectory::~PrivateDirectory() {
  // Without a successful Make, path_ may be only the pattern, and nothing must be removed by it.
  if (!made_) return;
  platform::FileSystem& files = *platform::Files();
  // Only files are ever written here: one level to empty.
  std::vector<std::string> names;
  files.ListDirectory(path_, &names);
  for (const std::string& name : names) files.Remove(path_ + "/" + name);
  files.RemoveDirectory(path_);
}

}  // namespace stockdb
