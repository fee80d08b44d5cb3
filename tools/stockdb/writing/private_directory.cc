#include "tools/stockdb/writing/private_directory.h"

#include <vector>

#include "platform/file_system.h"
#include "platform/path.h"
#include "tools/stockdb/writing/leftovers.h"

namespace stockdb {

base::Status PrivateDirectory::Make() {
  const std::string parent = platform::Files()->TemporaryParent();
  // Those of runs killed on the way go first.
  RemoveLeftoverDirectories(parent);
  const std::string prefix = platform::JoinPath(parent, "stockdb-");
  path_ = prefix + "XXXXXX";
  std::string made;
  if (base::Status status = platform::Files()->MakeTemporaryDirectory(prefix, &made); !status.IsOk()) return status;
  path_ = made;
  made_ = true;
  return base::Status::Ok();
}

PrivateDirectory::~PrivateDirectory() {
  if (!made_) return;
  platform::FileSystem& files = *platform::Files();
  // Only files are ever written here: one level to empty.
  std::vector<std::string> names;
  // Best effort: what cannot be removed is a leftover the next command
  // removes.
  files.ListDirectory(path_, &names).IgnoreError();
  for (const std::string& name : names) files.Remove(platform::JoinPath(path_, name)).IgnoreError();
  files.RemoveDirectory(path_).IgnoreError();
}

}  // namespace stockdb
