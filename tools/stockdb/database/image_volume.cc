#include "tools/stockdb/database/image_volume.h"

#include <cerrno>
#include <cstring>

namespace stockdb {

bool ImageVolume::Open(const std::string& argument, const fat::ImagePath& path, std::string* problem,
                       bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  const base::Status opened = platform::DiskImage::Open(path, argument, &image_);
  if (opened.IsOk()) return true;
  if (opened.Step() == platform::kOpenImageStep) {
    // stockdb names any file it cannot open by its error, a directory too.
    *problem = opened.File() + (opened.Errno() == ENOENT ? std::string(" does not exist")
                                                         : " cannot be read: " + base::Describe(opened));
  } else {
    *problem = platform::ImageProblemText(opened);
  }
  if (damaged != nullptr) *damaged = opened.Step() == platform::kOpenVolumeStep && path.Partition == 0;
  return false;
}

}  // namespace stockdb
