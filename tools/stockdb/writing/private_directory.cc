#include "tools/stockdb/writing/private_directory.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace stockdb {

bool PrivateDirectory::Make() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/stockdb-XXXXXX";
  path_ = pattern;
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  path_ = pattern;
  made_ = true;
  return true;
}

PrivateDirectory::~PrivateDirectory() {
  if (!made_) return;
  // Only files are ever written here: one level to empty.
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(path_.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  for (const std::string& name : names) ::unlink((path_ + "/" + name).c_str());
  ::rmdir(path_.c_str());
}

}  // namespace stockdb
