// A directory of this machine that only this run uses, removed with all it
// holds when the run is done with it: where the new files of a database
// bound for a disk image are written and checked before they go in.
#pragma once

#include <string>

#include "base/status.h"

namespace stockdb {

class PrivateDirectory {
 public:
  PrivateDirectory() = default;
  ~PrivateDirectory();
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;

  // Makes it in $TMPDIR (else /tmp), readable by this user alone. On a
  // failure Path() names where it was tried.
  base::Status Make();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  bool made_ = false;
};

}  // namespace stockdb
