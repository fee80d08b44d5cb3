/*
 * Opens a disk image and turns a failed open into a one-sentence reason, with a status that tells
 * damage from a mistaken path.
 */
#include "tools/stockdb/database/image_volume.h"

#include <cerrno>
#include <cstring>

namespace stockdb {

base::Status ImageVolume::Open(const std::string& argument, const fat::ImagePath& path) {
  const base::Status opened = platform::DiskImage::Open(path, argument, &image_);
  if (opened.IsOk()) return opened;
  std::string problem;
  if (opened.Step() == platform::kOpenImageStep) {
    // stockdb names any file it cannot open by its error, a directory too.
    problem = opened.File() + (opened.Errno() == ENOENT ? std::string(" does not exist")
                                                        : " cannot be read: " + base::Describe(opened));
  } else {
    problem = platform::ImageProblemText(opened);
  }
  // A volume that will not open is damage only when Partition is 0; with Partition 2 the same step
  // gives Invalid.
  const bool damaged = opened.Step() == platform::kOpenVolumeStep && path.Partition == 0;
  return damaged ? base::Status::Damaged(problem) : base::Status::Invalid(problem);
}

}  // namespace stockdb
